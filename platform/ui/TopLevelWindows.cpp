/*
 * Lists the titles of the top-level windows on an X display, topmost first, over an XCB connection
 * of its own that lasts for one call. The window list comes from the window manager if it
 * publishes one, otherwise from the root's children. Each title is then read from the window's
 * properties, the UTF-8 name before the older one.
 */
#include "platform/ui/TopLevelWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace korvane::ui {

namespace {

// XCB allocates replies with malloc and leaves them to the caller, so they are released with free
// and not delete.
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

constexpr uint32_t maxTitleLength = 255;

// The argument 1 means "only if it exists": an unknown name is not created on the server but gives
// XCB_ATOM_NONE, as does a failed request. Callers test for that before using the atom.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// longLength counts units of four bytes, so 255 units fetch up to 1020 bytes. The reply is null
// when the request fails, for instance because the window has just been destroyed; a property that
// is not set gives a reply of length 0 instead.
XcbReply<xcb_get_property_reply_t> getProperty(xcb_connection_t* connection, xcb_window_t window,
                                               xcb_atom_t property, xcb_atom_t type,
                                               uint32_t longLength) {
    return {xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, property, type, 0, longLength),
                nullptr),
            &std::free};
}

// A window manager publishes its managed windows bottom to top; without one the root's
// children are the top-level windows, in the same order.
std::vector<xcb_window_t> windowsBottomToTop(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t stacking = internAtom(connection, "_NET_CLIENT_LIST_STACKING");
    if (stacking != XCB_ATOM_NONE) {
        // Asks for the whole list: UINT32_MAX / 4 is the largest number of units whose size in
        // bytes still fits 32 bits.
        const auto list = getProperty(connection, root, stacking, XCB_ATOM_WINDOW, UINT32_MAX / 4);
        if (list && list->format == 32 && xcb_get_property_value_length(list.get()) > 0) {
            const auto* first =
                static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
            // The length is in bytes and a window id takes four, so 12 bytes are 3 windows. The
            // ids are copied out because the reply is freed on return.
            return {first, first + xcb_get_property_value_length(list.get()) / 4};
        }
    }
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree)
        return {};
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return {first, first + xcb_query_tree_children_length(tree.get())};
}

std::string windowTitle(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t netWmName,
                        xcb_atom_t utf8String) {
    // Four bytes a unit: a title of 255 characters may take up to 4 bytes each in UTF-8.
    constexpr uint32_t units = maxTitleLength;
    if (netWmName != XCB_ATOM_NONE && utf8String != XCB_ATOM_NONE) {
        const auto name = getProperty(connection, window, netWmName, utf8String, units);
        // An empty name counts as missing and leads to WM_NAME below. The length is passed along
        // because property data has no terminating zero.
        if (name && xcb_get_property_value_length(name.get()) > 0)
            return {static_cast<const char*>(xcb_get_property_value(name.get())),
                    static_cast<size_t>(xcb_get_property_value_length(name.get()))};
    }
    const auto name = getProperty(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, units);
    // A window without a readable title yields an empty string, so the caller still gets one entry
    // per window.
    if (!name)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(name.get())),
            static_cast<size_t>(xcb_get_property_value_length(name.get()))};
}

} // namespace

// nullopt means that the display could not be reached or lacks the requested screen. An empty
// vector means that no windows were found or that the tree query failed.
std::optional<std::vector<std::string>> topLevelWindowTitles(const std::string& display) {
    int screenNumber = 0;
    // xcb_connect returns a connection object even on failure, and that one needs xcb_disconnect
    // too, so it is owned before the error check.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.c_str(), &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // Steps to the screen the display string names: for screen 1 the loop advances once. rem
    // counts the screens left, so 0 afterwards means there is no such screen.
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
        xcb_screen_next(&screen);
    if (screen.rem == 0)
        return std::nullopt;

    // Looked up once for all windows, since each lookup waits for an answer from the server.
    const xcb_atom_t netWmName = internAtom(connection.get(), "_NET_WM_NAME");
    const xcb_atom_t utf8String = internAtom(connection.get(), "UTF8_STRING");
    std::vector<xcb_window_t> windows = windowsBottomToTop(connection.get(), screen.data->root);
    // The list came bottom to top; reversed, the topmost window comes first.
    std::reverse(windows.begin(), windows.end());
    std::vector<std::string> titles;
    titles.reserve(windows.size());
    for (const xcb_window_t window : windows)
        titles.push_back(windowTitle(connection.get(), window, netWmName, utf8String));
    return titles;
}

} // namespace korvane::ui
