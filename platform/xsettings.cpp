/*
 * Connects to the X server, copies the settings manager's property into a byte array and walks
 * that array for one integer setting. publishedSettings() does the asking and returns an empty
 * array when the connection, an atom, the owner or the property is not to be had; Reader then
 * finds no count in it, and windowScale() falls back to 1. So a failure at any stage ends in the
 * same answer as a setting that is not published. Builds without KALVERO_X11 answer 1 outright.
 */
#include "xsettings.h"

#ifdef KALVERO_X11

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace {

constexpr std::uint8_t integerType = 0;
constexpr std::uint8_t stringType = 1;
constexpr std::uint8_t colourType = 2;

// xcb allocates replies with malloc and leaves them to the caller, so they are released with free,
// not delete.
template<typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_intern_atom_cookie_t askAtom(xcb_connection_t *connection, const QByteArray &name)
{
    // The 1 asks only for an atom that already exists: a name no client has used gives
    // XCB_ATOM_NONE instead of being created on the server.
    return xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()),
                           name.constData());
}

xcb_atom_t atom(xcb_connection_t *connection, xcb_intern_atom_cookie_t asked)
{
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, asked, nullptr),
                                               &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The settings as the manager writes them: a byte order, a serial, their
// number, then each with its type, name and the serial it last changed in,
// and its value; every part padded to four bytes.
class Reader
{
public:
    // bigEndian_ reads data_, not the emptied parameter, so data_ must stay declared first.
    explicit Reader(QByteArray data)
        : data_(std::move(data))
        , bigEndian_(!data_.isEmpty() && data_.at(0) != 0)
    { }

    // Settings lie one after another without an index, so each one before the wanted one must be
    // measured to find the next. For the 23 letters of Gdk/WindowScalingFactor as the first entry,
    // the name starts at 16, is padded to 24 bytes, and after the 4-byte serial the value stands
    // at 44. A setting of that name with another type is passed over.
    std::optional<std::int32_t> integer(const QByteArray &wanted)
    {
        at_ = 12;
        const std::optional<std::uint32_t> count = card<std::uint32_t>(8);
        for (std::uint32_t i = 0; count && i < *count; ++i) {
            const std::optional<std::uint16_t> nameLength = card<std::uint16_t>(at_ + 2);
            if (!nameLength || at_ + 4 + *nameLength > data_.size())
                return std::nullopt;
            const auto type = static_cast<std::uint8_t>(data_.at(at_));
            const QByteArray name = data_.mid(at_ + 4, *nameLength);
            at_ += 4 + padded(*nameLength) + 4;
            if (type == integerType) {
                const std::optional<std::uint32_t> value = card<std::uint32_t>(at_);
                if (!value)
                    return std::nullopt;
                if (name == wanted)
                    return static_cast<std::int32_t>(*value);
                at_ += 4;
            } else if (type == stringType) {
                const std::optional<std::uint32_t> length = card<std::uint32_t>(at_);
                if (!length)
                    return std::nullopt;
                at_ += 4 + padded(*length);
            } else if (type == colourType) {
                at_ += 8;
            } else {
                // The size of an unknown type's value is unknown too, so the next setting cannot
                // be found and the search ends.
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    // Rounds up to a multiple of four: 5 gives 8, while 0 and 8 stay as they are.
    static qsizetype padded(qsizetype length) { return (length + 3) / 4 * 4; }

    // A number of the settings' byte order, where the data holds one at the
    // place.
    template<typename Card> std::optional<Card> card(qsizetype at) const
    {
        if (at + static_cast<qsizetype>(sizeof(Card)) > data_.size())
            return std::nullopt;
        const uchar *bytes = reinterpret_cast<const uchar *>(data_.constData() + at);
        return bigEndian_ ? qFromBigEndian<Card>(bytes) : qFromLittleEndian<Card>(bytes);
    }

    const QByteArray data_;
    const bool bigEndian_;
    qsizetype at_ = 0;
};

QByteArray publishedSettings()
{
    int screen = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, &screen), &xcb_disconnect);
    // xcb_connect returns an object even when it fails, so the error is asked for here, and the
    // object is still disconnected on the way out.
    if (xcb_connection_has_error(connection.get()))
        return {};
    xcb_connection_t *x = connection.get();
    // Both names asked for at once: one round trip.
    const auto selectionAsked = askAtom(x, "_XSETTINGS_S" + QByteArray::number(screen));
    const auto settingsAsked = askAtom(x, "_XSETTINGS_SETTINGS");
    const xcb_atom_t selection = atom(x, selectionAsked);
    const xcb_atom_t settings = atom(x, settingsAsked);
    if (selection == XCB_ATOM_NONE || settings == XCB_ATOM_NONE)
        return {};
    const Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return {};
    // Far more than a desktop publishes.
    constexpr std::uint32_t longest = 1 << 16;
    // The length is counted in units of four bytes, so up to 262144 bytes are read. A property
    // that does not exist comes back with format 0 and is turned away by the check for 8.
    const Owned<xcb_get_property_reply_t> property(
        xcb_get_property_reply(
            x, xcb_get_property(x, 0, owner->owner, settings, settings, 0, longest), nullptr),
        &std::free);
    if (!property || property->format != 8)
        return {};
    // The bytes belong to the reply, which is freed on return, so they are copied.
    return QByteArray(static_cast<const char *>(xcb_get_property_value(property.get())),
                      xcb_get_property_value_length(property.get()));
}

} // namespace

int XSettings::windowScale()
{
    const std::optional<std::int32_t> scale
        = Reader(publishedSettings()).integer("Gdk/WindowScalingFactor");
    // Zero and negative values count as 1, so callers can multiply or divide by the result.
    return scale && *scale > 1 ? *scale : 1;
}

#else

int XSettings::windowScale()
{
    return 1;
}

#endif
