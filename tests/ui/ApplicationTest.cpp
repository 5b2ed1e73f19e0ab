/*
 * Checks the three routes by which an exception becomes an error box: a guarded slot, the
 * application's event loop, and a direct runHandler call. Scripted services stand in for the real
 * boxes and record each message, so the tests compare the recorded texts in order. Both the
 * project's Exception and standard exceptions are covered.
 */
#include "platform/ui/Application.h"

#include "platform/os/Exception.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedUiServices.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace korvane::ui {
namespace {

class ApplicationTest : public testing::Test {
protected:
    // Must precede the installer below, which takes a reference to it and has to be destroyed
    // first.
    test::ScriptedUiServices scripted;
    ScopedUiServices installed{scripted};

    // Collects the texts in the order shown and also fails the test if a message is not an error.
    QStringList errorTexts() const {
        QStringList texts;
        for (const auto& message : scripted.messages) {
            EXPECT_EQ(message.kind, MessageKind::Error);
            texts << message.text;
        }
        return texts;
    }
};

TEST_F(ApplicationTest, AGuardedSlotShowsWhatItThrows) {
    QPushButton button("Go");
    int clicks = 0;
    // The wrapper passes the signal's argument on; a button that is not checkable sends false.
    QObject::connect(&button, &QPushButton::clicked, guarded([&](bool checked) {
        EXPECT_FALSE(checked);
        // The first click throws the project's type, the second a standard one.
        if (++clicks == 1)
            throw Exception("Database Engine Error # -3 Table is read-only");
        throw std::runtime_error("plain failure");
    }));
    int plainClicks = 0;
    // Connected second, so it runs after the throwing slot. Its count reaches 2 only if the
    // exception never interrupts the signal, and it shows that a callable without parameters can
    // be wrapped too.
    QObject::connect(&button, &QPushButton::clicked, guarded([&] { ++plainClicks; }));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton); // the program goes on after the box
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(plainClicks, 2);
    EXPECT_EQ(errorTexts(),
              (QStringList{"Database Engine Error # -3 Table is read-only", "plain failure"}));
}

// What escapes a slot into the event loop is caught by the application.
TEST_F(ApplicationTest, AnExceptionFromASlotEndsInTheErrorBox) {
    QObject target;
    // Queued, so the throw happens inside the event loop and not in this call.
    QMetaObject::invokeMethod(
        &target, [] { throw Exception("Can't backup /x/Data.abs"); }, Qt::QueuedConnection);
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("from a timer"); });
    // Both are already queued: the loop runs until they are delivered, not for a fixed time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return errorTexts().size() == 2; }));
    // A further queued call shows that event delivery survived both exceptions.
    bool stillDelivered = false;
    QMetaObject::invokeMethod(
        &target, [&] { stillDelivered = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(stillDelivered);
    EXPECT_EQ(errorTexts(), (QStringList{"Can't backup /x/Data.abs", "from a timer"}));
}

TEST_F(ApplicationTest, RunHandlerShowsWhatEscapes) {
    bool ran = false;
    runHandler([&] { ran = true; });
    runHandler([] { throw Exception("first"); });
    EXPECT_TRUE(ran);
    EXPECT_EQ(errorTexts(), QStringList{"first"});
}

} // namespace
} // namespace korvane::ui
