#pragma once
// Waiting for a condition instead of for a fixed time: the event loop runs
// until the condition holds or the time is up, so a slow build (the sanitizer
// build) waits longer and a fast one no longer than needed. And its companion
// for what must not happen (a second box, a close that was refused): the
// event loop runs for a while and the condition is checked all along.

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

// Runs the event loop for forMs, checking holds() every few milliseconds;
// returns false as soon as it fails, true when it held throughout. Long
// enough for a late box to come, which a single short sleep can miss.
inline bool staysTrue(const std::function<bool()>& holds, int forMs = 250)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < forMs) {
        if (!holds())
            return false;
        QTest::qWait(10);
    }
    return holds();
}

} // namespace dwindle::test
