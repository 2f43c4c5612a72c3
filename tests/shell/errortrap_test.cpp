/*
 * Tests for ErrorTrap, which runs each numbered step of a routine, catches what the step throws
 * and shows one message box naming the error, the routine's location and the step number, then
 * goes on with the next step. The trap holds a location string built by formLocation or
 * locationString and a count of reports. A filter set beforehand sees each error first and can
 * report it or leave the handler, after which later steps do not run. Value steps hand back an
 * optional that is empty when the step failed.
 */
#include "scripteddialogs.h"
#include "shell/errortrap.h"

#include <gtest/gtest.h>

namespace velmora {
using testing::DialogCall;
using testing::ScriptedDialogs;

namespace {

// Pushes 1 and then throws, so the trace shows the routine was entered but not finished, and the
// box must name the calling step (108), not a place inside this routine.
void failingRoutine(std::vector<int> &trace)
{
    trace.push_back(1);
    throw errors::subscriptOutOfRange();
    trace.push_back(2);  // never reached: the rest of the routine is abandoned
}

}  // namespace

TEST(ErrorTrap, LocationStrings)
{
    // Each expected location ends in a space, so the box can append "at line N" directly, as the
    // next test's expected text shows.
    EXPECT_EQ(formLocation("Form_Load"), "in Brindlemoor2021/08/31.Form1.Form_Load ");
    EXPECT_EQ(formLocation("PushButton16_Click"), "in Brindlemoor2021/08/31.Form1.PushButton16_Click ");
    EXPECT_EQ(locationString("Halvorn", "AddFolder", "GetSubDirectories2016"),
              "in Halvorn2021/08/31.AddFolder.GetSubDirectories2016 ");
}

TEST(ErrorTrap, ShowsTheExactBoxAndGoesOnWithTheNextStep)
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs, formLocation("Form_Load"));
    std::vector<int> ran;
    // Steps run in call order; the throw in step 144 is reported and step 146 still runs.
    trap.step(100, [&] { ran.push_back(100); });
    trap.step(144, [&] { throw AppError(429, "ActiveX component can't create object"); });
    trap.step(146, [&] { ran.push_back(146); });

    EXPECT_EQ(ran, (std::vector<int>{100, 146}));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const DialogCall &box = dialogs.calls[0];
    EXPECT_EQ(box.kind, DialogCall::Message);
    // The box text is the error description, CR LF, the location with the step number, then two
    // bare CRs before the support line.
    EXPECT_EQ(box.text, QString("ActiveX component can't create object\r\n"
                                "in Brindlemoor2021/08/31.Form1.Form_Load at line 144\r\r"
                                "Please email screenshot of this message to ")
                            + kSupportAddress);
    EXPECT_EQ(box.title, "Application Error");
    EXPECT_EQ(box.icon, MessageIcon::Exclamation);
}

TEST(ErrorTrap, EachFailingStepShowsItsOwnBox)
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs, formLocation("PushButton4_Click"));
    trap.step(120, [] { throw errors::subscriptOutOfRange(); });
    trap.step(122, [] { throw std::runtime_error("disk full"); });
    const QStringList boxes = dialogs.messages();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith("Subscript out of range\r\n"));
    EXPECT_TRUE(boxes[0].contains("at line 120\r\r"));
    EXPECT_TRUE(boxes[1].startsWith("disk full\r\n"));
    EXPECT_TRUE(boxes[1].contains("at line 122\r\r"));
    // reports() counts the boxes shown, one for each failing step.
    EXPECT_EQ(trap.reports(), 2);
}

TEST(ErrorTrap, AnErrorInACalledRoutineReportsTheCallingStep)
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs, formLocation("PushButton6_Click"));
    std::vector<int> trace;
    trap.step(108, [&] { failingRoutine(trace); });
    trap.step(110, [&] { trace.push_back(110); });
    EXPECT_EQ(trace, (std::vector<int>{1, 110}));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains("PushButton6_Click at line 108\r\r"));
}

TEST(ErrorTrap, AHandlerCanTestTheErrorNumberFirst)
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs, formLocation("PushButton1_Click"));
    std::vector<int> seen;
    // The filter runs before any box: LeaveHandler for FileNameBufferTooSmall shows nothing and
    // sets left(); any other number gives Report and the standard box.
    trap.setFilter([&](const AppError &error) {
        seen.push_back(error.number());
        return error.number() == errors::FileNameBufferTooSmall ? ErrorTrap::Outcome::LeaveHandler
                                                                : ErrorTrap::Outcome::Report;
    });
    trap.step(100, [] { throw errors::invalidArgument(); });
    EXPECT_EQ(dialogs.messages().size(), 1) << "any other number gets the standard box";
    EXPECT_FALSE(trap.left());

    bool ranAfterLeaving = false;
    trap.step(102, [] { throw errors::fileNameBufferTooSmall(); });
    // Skipped, because step 102 left the handler.
    trap.step(104, [&] { ranAfterLeaving = true; });
    EXPECT_TRUE(trap.left());
    EXPECT_FALSE(ranAfterLeaving);
    EXPECT_EQ(dialogs.messages().size(), 1) << "the handler's own test replaces the standard box";
    EXPECT_EQ(seen, (std::vector<int>{errors::InvalidArgument, errors::FileNameBufferTooSmall}));
}

TEST(ErrorTrap, TheFolderScanBoxCarriesItsOwnTitle)
{
    ScriptedDialogs dialogs;
    // The third argument replaces the default "Application Error" title.
    ErrorTrap trap(dialogs, locationString("Halvorn", "AddFolder", "GetSubDirectories2016"), "Velmora");
    trap.step(104, [] { throw errors::pathNotFound(); });
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    EXPECT_TRUE(dialogs.calls[0].text.startsWith("Path not found\r\nin Halvorn2021/08/31.AddFolder."));
}

TEST(ErrorTrap, AValueStepIsAbsentAfterAFailure)
{
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs, formLocation("PushButton7_Click"));
    // A successful value step gives the lambda's result; a throwing one gives an empty optional.
    EXPECT_EQ(trap.value(142, [] { return QString("a.vsd"); }), QString("a.vsd"));
    EXPECT_FALSE(trap.value(142, []() -> QString { throw errors::subscriptOutOfRange(); }).has_value());
}

}  // namespace velmora
