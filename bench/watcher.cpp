// Starts a program on the X display, notes when its first window is mapped
// and when that window is first drawn, then closes it as a window manager
// would (WM_DELETE_WINDOW) and waits for it to end.
//
//     kalvero-watcher [--settle MILLISECONDS] PROGRAM [ARGUMENT...]
//
// Prints one line: milliseconds from start to mapped, to drawn, to ended;
// the program's peak resident memory in KiB; its exit status. What the
// program itself writes goes to standard error.
//
// With --settle, the watcher waits after the first drawing until the window
// has gone undrawn for that many milliseconds, prints a line of its own
// first (the program's process id, its window's id and the milliseconds
// from start to its last drawing), and closes the window only when its
// standard input ends.
//
// The window is the first one mapped on the root window, or with a window
// manager the first one it takes into a frame. When the program ends before
// its window is drawn, or before it is closed, the watcher says how it ended
// and exits with 2.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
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

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "kalvero-watcher: %s\n", why.c_str());
    std::exit(2);
}

// "ended with status 1", "was killed by signal SIGSEGV (Segmentation fault)"
std::string howEnded(int status)
{
    if (!WIFSIGNALED(status))
        return "ended with status " + std::to_string(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    const char *name = sigabbrev_np(signal);
    return "was killed by signal " + (name ? "SIG" + std::string(name) : std::to_string(signal))
        + " (" + strsignal(signal) + ")";
}

// What woke the watcher: an X event, the program's end, input, or none of
// them before the deadline.
struct Wake
{
    Owned<xcb_generic_event_t> event { nullptr, &std::free };
    bool programEnded = false;
    bool input = false;
};

// Waits on the X connection and on the program's end at once, and on a
// further file descriptor if one is given. The X events come first: when the
// program ends, what it drew before is still reported, since the watcher
// makes a round trip to the server before it reports the end.
class Watch
{
public:
    Watch(xcb_connection_t *connection, pid_t program)
        : connection_(connection)
        // A descriptor of the process that turns readable when it ends; the C
        // library's header for it is not fit for C++.
        , programEnd_(int(syscall(SYS_pidfd_open, program, 0)))
    {
        if (programEnd_ < 0)
            fail(std::string("cannot watch the program: ") + std::strerror(errno));
    }

    Wake next(std::optional<Clock::time_point> deadline = std::nullopt, int input = -1)
    {
        Wake wake;
        for (;;) {
            wake.event.reset(xcb_poll_for_event(connection_));
            if (wake.event)
                return wake;
            if (xcb_connection_has_error(connection_))
                fail("the display went away");
            int timeout = -1;
            if (deadline) {
                const auto left
                    = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
                timeout = int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
            }
            pollfd ready[] = { { xcb_get_file_descriptor(connection_), POLLIN, 0 },
                               { programEnd_, POLLIN, 0 },
                               { input, POLLIN, 0 } };
            const int count = poll(ready, input < 0 ? 2 : 3, timeout);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                fail(std::string("cannot wait: ") + std::strerror(errno));
            if (count == 0)
                return wake;
            if (ready[0].revents)
                continue;
            if (ready[1].revents) {
                if (!drained_) {
                    drained_ = true;
                    Owned<xcb_get_input_focus_reply_t> reply(
                        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_),
                                                  nullptr),
                        &std::free);
                    continue;
                }
                wake.programEnded = true;
                return wake;
            }
            wake.input = true;
            return wake;
        }
    }

private:
    xcb_connection_t *connection_;
    int programEnd_;
    bool drained_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    int first = 1;
    std::optional<Clock::duration> settle;
    if (argc > 2 && std::strcmp(argv[1], "--settle") == 0) {
        settle = std::chrono::milliseconds(std::atoi(argv[2]));
        first = 3;
    }
    if (argc <= first)
        fail("usage: kalvero-watcher [--settle MILLISECONDS] PROGRAM [ARGUMENT...]");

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
    // The watcher's own lines alone go to its standard output, and its
    // standard input is its own too.
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&streams, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    if (const int error
        = posix_spawnp(&child, argv[first], &streams, nullptr, argv + first, environ)) {
        fail(std::string("cannot start ") + argv[first] + ": " + std::strerror(error));
    }
    posix_spawn_file_actions_destroy(&streams);
    Watch watch(connection, child);
    const auto endedBefore = [&](const char *what) {
        int status = 0;
        waitpid(child, &status, 0);
        fail(std::string("the program ") + howEnded(status) + " before " + what);
    };

    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_window_t frame = XCB_WINDOW_NONE;
    const xcb_damage_damage_t drawing = xcb_generate_id(connection);
    double mapped = 0;
    double drawn = 0;
    const auto follow = [&](xcb_window_t which) {
        window = which;
        xcb_damage_create(connection, drawing, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(connection);
    };
    while (drawn == 0) {
        const Wake wake = watch.next();
        if (wake.programEnded)
            endedBefore("its window appeared");
        const uint8_t type = wake.event->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY && window == XCB_WINDOW_NONE) {
            const auto *taken = reinterpret_cast<xcb_reparent_notify_event_t *>(wake.event.get());
            if (taken->event != screen->root || taken->parent == screen->root
                || taken->override_redirect)
                continue;
            frame = taken->parent;
            follow(taken->window);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(wake.event.get());
            if (map->override_redirect || map->event != screen->root)
                continue;
            if (window == XCB_WINDOW_NONE) {
                follow(map->window);
                mapped = millisecondsSince(start);
            } else if (map->window == frame && mapped == 0) {
                mapped = millisecondsSince(start);
            }
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
            drawn = millisecondsSince(start);
        }
    }

    if (settle) {
        // Each report is taken back at once, so that the next drawing is
        // reported too.
        Clock::time_point lastDrawn = start
            + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double, std::milli>(drawn));
        for (;;) {
            xcb_damage_subtract(connection, drawing, XCB_NONE, XCB_NONE);
            xcb_flush(connection);
            Wake wake;
            do {
                wake = watch.next(lastDrawn + *settle);
                if (wake.programEnded)
                    endedBefore("it was closed");
            } while (wake.event
                     && (wake.event->response_type & 0x7f)
                         != damage->first_event + XCB_DAMAGE_NOTIFY);
            if (!wake.event)
                break;
            lastDrawn = Clock::now();
        }
        std::printf("%d %u %.2f\n", int(child), window,
                    std::chrono::duration<double, std::milli>(lastDrawn - start).count());
        std::fflush(stdout);
        for (;;) {
            const Wake wake = watch.next(std::nullopt, STDIN_FILENO);
            if (wake.programEnded)
                endedBefore("it was closed");
            if (wake.input)
                break;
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
