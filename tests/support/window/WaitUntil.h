#pragma once
// Waiting for a condition instead of for a fixed time: the event loop runs
// until the condition holds or the time is up, so a slow build (the sanitizer
// build) waits longer and a fast one no longer than needed.

#include <QElapsedTimer>
#include <QtTest/QTest>

#include <functional>

namespace dwindle::test {

// Runs the event loop until done() holds or timeoutMs pass; returns done().
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
}

} // namespace dwindle::test
