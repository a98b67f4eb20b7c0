#pragma once
// The window's controls, one row each in the order of their creation (a
// later control lies above an earlier one where they overlap): its class,
// its name (the window's member and the control's object name), its kind,
// its place and size in the layout's units (drawn for a font whose "0" is 13
// pixels high; every figure scales with the font actually used), and its
// caption. A label's size follows its caption (0 here). The window's
// members, its creation of the controls and its tests all read this table.
//
// X(Class, name, kind, left, top, width, height, caption)

// clang-format off
#define DWINDLE_WINDOW_CONTROLS(X)                                                                                     \
    X(TImage, imgOriginal, Image, 328, 16, 313, 313, "")                                                              \
    X(TLabel, lblStreamSizeBlurb, Caption, 16, 48, 0, 0, "Stream Size")                                               \
    X(TLabel, lblStreamSize, Value, 128, 48, 0, 0, "00000")                                                           \
    X(TLabel, Label1, Caption, 16, 64, 0, 0, "Width")                                                                 \
    X(TLabel, lblWidth, Value, 128, 64, 0, 0, "00000")                                                                \
    X(TLabel, Label3, Caption, 16, 80, 0, 0, "Height")                                                                \
    X(TLabel, lblHeight, Value, 128, 80, 0, 0, "00000")                                                               \
    X(TImage, imgShrunk, Image, 648, 16, 313, 313, "")                                                                \
    X(TLabel, Label2, Caption, 16, 96, 0, 0, "Quality")                                                               \
    X(TLabel, lblQuality, Value, 128, 96, 0, 0, "00000")                                                              \
    X(TLabel, Label4, Caption, 16, 128, 0, 0, "Stream Size")                                                          \
    X(TLabel, lblShrunkSize, Value, 128, 128, 0, 0, "00000")                                                          \
    X(TLabel, Label6, Caption, 16, 144, 0, 0, "Width")                                                                \
    X(TLabel, lblShrunkWidth, Value, 128, 144, 0, 0, "00000")                                                         \
    X(TLabel, Label8, Caption, 16, 160, 0, 0, "Height")                                                               \
    X(TLabel, lblShrunkHeight, Value, 128, 160, 0, 0, "00000")                                                        \
    X(TLabel, Label10, Caption, 16, 176, 0, 0, "Quality")                                                             \
    X(TLabel, lblShrunkQuality, Value, 128, 176, 0, 0, "00000")                                                       \
    X(TLabel, Label5, Caption, 16, 208, 0, 0, "Max Stream Size")                                                      \
    X(TLabel, lblMaxSize, Value, 128, 208, 0, 0, "00000")                                                             \
    X(TLabel, Label9, Caption, 16, 224, 0, 0, "Max Width")                                                            \
    X(TLabel, lblMaxWidth, Value, 128, 224, 0, 0, "00000")                                                            \
    X(TLabel, Label12, Caption, 16, 240, 0, 0, "Max Height")                                                          \
    X(TLabel, lblMaxHeight, Value, 128, 240, 0, 0, "00000")                                                           \
    X(TLabel, lblFirstName, Value, 128, 272, 0, 0, "00000")                                                           \
    X(TLabel, lblLastName, Value, 128, 288, 0, 0, "00000")                                                            \
    X(TLabel, Label13, Caption, 16, 272, 0, 0, "First Name")                                                          \
    X(TLabel, Label14, Caption, 16, 288, 0, 0, "Last Name")                                                           \
    X(TLabel, lblProgress, Value, 128, 312, 0, 0, "00000")                                                            \
    X(TButton, btnConnect, Button, 16, 8, 75, 25, "Connect")                                                          \
    X(TButton, btnRun, Button, 104, 8, 75, 25, "Run")                                                                 \
    X(TButton, btnUpdateImage, Button, 192, 8, 81, 25, "Update Image")                                                \
    X(TProgressBar, pbCount, Bar, 0, 345, 975, 17, "")
// clang-format on

namespace dwindle {

enum class ControlKind {
    Image,   // a picture box
    Caption, // a label naming a figure, in the window's text colour
    Value,   // a label showing a figure, in blue
    Button,
    Bar, // the progress bar along the bottom edge, the window's full width
};

struct WindowControl {
    const char* name;
    ControlKind kind;
    int left, top, width, height;
    const char* caption;
};

#define DWINDLE_WINDOW_CONTROL_ROW(Class, name, kind, left, top, width, height, caption)                               \
    WindowControl{#name, ControlKind::kind, left, top, width, height, caption},
inline constexpr WindowControl kWindowControls[] = {DWINDLE_WINDOW_CONTROLS(DWINDLE_WINDOW_CONTROL_ROW)};
#undef DWINDLE_WINDOW_CONTROL_ROW

// The window's size in the layout's units.
inline constexpr int kWindowWidth = 975;
inline constexpr int kWindowHeight = 362;

} // namespace dwindle
