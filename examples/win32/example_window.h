// The example's window: its controls' ids and places, its caption and its
// status line's words. Its end-to-end test, which drives it from Linux, reads
// them here too, so no Windows header.
#pragma once

namespace example {

enum Id { kGreet = 101, kName, kOptions, kLoud, kHint, kStatus };

// Where a control sits in its parent's client area, in pixels.
struct Box {
    int x;
    int y;
    int width;
    int height;
};

inline constexpr Box kClient{0, 0, 320, 220};
inline constexpr Box kGreetBox{10, 10, 140, 30};
inline constexpr Box kNameBox{10, 50, 140, 30};
inline constexpr Box kOptionsBox{170, 10, 140, 110};
inline constexpr Box kLoudBox{10, 30, 120, 30};  // in the options group
inline constexpr Box kHintBox{10, 90, 140, 30};
inline constexpr Box kStatusBox{10, 180, 300, 30};

inline constexpr wchar_t kCaption[] = L"MouseOver Win32 example";
inline constexpr char16_t kStatusPrefix[] = u"Under the pointer: ";
inline constexpr char16_t kNothing[] = u"nothing";

}  // namespace example
