// Starts a program on the X display, notes when its first window is mapped
// and when that window is first drawn, then closes it as a window manager
// would (WM_DELETE_WINDOW) and waits for it to end.
//
//     kalvero-watcher PROGRAM [ARGUMENT...]
//
// Prints one line: milliseconds from start to mapped, to drawn, to ended;
// the program's peak resident memory in KiB; its exit status.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

template<typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "kalvero-watcher: %s\n", why);
    std::exit(2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        fail("usage: kalvero-watcher PROGRAM [ARGUMENT...]");

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        fail("cannot open the display");
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t watchChildren = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &watchChildren);
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present)
        fail("the display has no DAMAGE extension");
    Owned<xcb_damage_query_version_reply_t> version(
        xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                       nullptr),
        &std::free);
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    xcb_flush(connection);

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0)
        fail("cannot start the program");

    xcb_window_t window = XCB_WINDOW_NONE;
    double mapped = 0;
    double drawn = 0;
    while (drawn == 0) {
        Owned<xcb_generic_event_t> event(xcb_wait_for_event(connection), &std::free);
        if (!event)
            fail("the display went away");
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && window == XCB_WINDOW_NONE) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event.get());
            if (map->override_redirect)
                continue;
            mapped = millisecondsSince(start);
            window = map->window;
            xcb_damage_create(connection, xcb_generate_id(connection), window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(connection);
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
            drawn = millisecondsSince(start);
        }
    }

    xcb_client_message_event_t close {};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = protocols;
    close.data.data32[0] = deleteWindow;
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&close));
    xcb_flush(connection);

    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child)
        fail("lost the program");
    const double ended = millisecondsSince(start);
    xcb_disconnect(connection);

    std::printf("%.2f %.2f %.2f %ld %d\n", mapped, drawn, ended, usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
