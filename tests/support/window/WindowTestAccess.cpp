#include "WindowTestAccess.h"

#include <QApplication>

namespace dwindle::test {

std::unique_ptr<TfrmDwindle> showWindow(const DwindleConfig& config)
{
    auto form = std::make_unique<TfrmDwindle>(config);
    form->show();
    form->activateWindow();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // Kept for Qt 6.4, on which the window tests were written; Qt 6.5
    // deprecates it in favour of activateWindow() above.
    QApplication::setActiveWindow(form.get());
#endif
    (void)QTest::qWaitForWindowExposed(form.get());
    (void)QTest::qWaitForWindowActive(form.get());
    return form;
}

void click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace dwindle::test
