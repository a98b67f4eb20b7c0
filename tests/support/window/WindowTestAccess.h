#pragma once
// What the window's tests need beyond the window's public face: its private
// members (the busy flag, UpdateImage, the components that are no widgets),
// its controls found by their object names, a window made and shown like the
// program's, and clicks that go through Qt's own event delivery.

#include "app/DwindleConfig.h"
#include "app/TButton.h"
#include "app/TImage.h"
#include "app/TLabel.h"
#include "app/TProgressBar.h"
#include "app/TfrmDwindle.h"
#include "db/PictureStore.h"
#include "tools/TestDatabase.h"

#include <QAbstractButton>
#include <QtTest/QTest>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dwindle {

// Named friend of TfrmDwindle.
class TfrmDwindleTestAccess {
public:
    static bool Running(const TfrmDwindle& form) { return form.FRunning; }
    static void SetRunning(TfrmDwindle& form, bool running) { form.FRunning = running; }
    static void UpdateImage(TfrmDwindle& form, std::int32_t imageId, TStream& stream)
    {
        form.UpdateImage(imageId, stream);
    }
    // The control members, in the order of the window's table of controls,
    // to hold against the widgets of the same names.
    static std::vector<QWidget*> Controls(const TfrmDwindle& form)
    {
#define DWINDLE_CONTROL_POINTER(Class, name, ...) form.name,
        return {DWINDLE_WINDOW_CONTROLS(DWINDLE_CONTROL_POINTER)};
#undef DWINDLE_CONTROL_POINTER
    }
    // The components the commands use that are not widgets, so have no
    // object name to be found by: the store's, and the dialog.
    static TIBDatabase* dbPaxtor(const TfrmDwindle& form)
    {
        return PictureStoreTestAccess::dbPaxtor(*form.FStore);
    }
    static TIBQuery* qryImages(const TfrmDwindle& form)
    {
        return PictureStoreTestAccess::qryImages(*form.FStore);
    }
    static TIBQuery* qryCount(const TfrmDwindle& form)
    {
        return PictureStoreTestAccess::qryCount(*form.FStore);
    }
    static TOpenPictureDialog* dlgOpenImage(const TfrmDwindle& form)
    {
        return form.dlgOpenImage;
    }
};

namespace test {

// A config for the window under test: the given settings folder and the
// client library the program was built with.
inline DwindleConfig testConfig(const std::string& settingsDir)
{
    DwindleConfig config;
    config.settingsDir = settingsDir;
    return config;
}

// The window's control of that object name and class; std::logic_error when
// it has none, so a misspelt name fails the test instead of crashing it.
template <typename Control>
Control* control(const QWidget& form, const char* name)
{
    auto* found = form.findChild<Control*>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("the window has no ") + Control::staticMetaObject.className() + " named " +
                               name);
    return found;
}
inline TLabel* labelNamed(const QWidget& form, const char* name)
{
    return control<TLabel>(form, name);
}
inline TButton* buttonNamed(const QWidget& form, const char* name)
{
    return control<TButton>(form, name);
}
inline TImage* imageNamed(const QWidget& form, const char* name)
{
    return control<TImage>(form, name);
}
inline TProgressBar* progressBarNamed(const QWidget& form, const char* name)
{
    return control<TProgressBar>(form, name);
}

// Creates the window as the program does, shows it and waits until it is
// exposed and active (so that the keyboard focus has settled).
std::unique_ptr<TfrmDwindle> showWindow(const DwindleConfig& config);

// A left click delivered as mouse press and release events: a disabled or
// hidden button ignores it, as it would a user's click. Returns after the
// click's handler (and any box it opened) has finished.
void click(QAbstractButton* button);

} // namespace test
} // namespace dwindle
