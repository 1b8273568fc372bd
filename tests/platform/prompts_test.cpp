// The yes/no question that holds nobody: the desktop's own box, opened over
// its window without a loop of its own, answered later or closed unanswered.
#include "platform/ui/Prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

QMessageBox *openBox(QWidget &window) {
    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    for (QMessageBox *box : boxes)
        if (box->isVisible())
            return box;
    return nullptr;
}

} // namespace

TEST(OpenYesNo, ReturnsAtOnceAndAnswersWhenAButtonIsPressed) {
    TPrompts prompts;
    QWidget window;
    window.show();
    std::optional<TPrompts::Answer> answer;
    prompts.OpenYesNo(&window, "Tables Differ", "Take the other table?", [&](TPrompts::Answer a) { answer = a; });
    EXPECT_FALSE(answer.has_value()) << "the call did not wait for the user";
    QMessageBox *box = openBox(window);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Tables Differ");
    EXPECT_EQ(box->text(), "Take the other table?");
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    // Events go on while it is open.
    bool ticked = false;
    // The zero timer can fire only once events are processed, so a tick with the answer still
    // empty shows that the open box neither blocks the loop nor answers itself.
    QTimer::singleShot(0, [&] { ticked = true; });
    QApplication::processEvents();
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(answer.has_value());

    // The guarded pointer turns null when the box is destroyed, whereas a plain pointer would
    // dangle and could not be checked.
    QPointer<QMessageBox> gone(box);
    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, TPrompts::Answer::Yes);
    // No event loop runs in the test to carry out a deferred delete, so it is forced here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    // Escape is No.
    answer.reset();
    prompts.OpenYesNo(&window, "Load Saved Game", "Play from it?", [&](TPrompts::Answer a) { answer = a; });
    ASSERT_NE(openBox(window), nullptr);
    QTest::keyClick(openBox(window), Qt::Key_Escape);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, TPrompts::Answer::No);
}

TEST(OpenYesNo, AClosedQuestionGoesUnanswered) {
    TPrompts prompts;
    QWidget window;
    window.show();
    int answers = 0;
    // Both questions share one counter, so a callback run by either close would show up in the
    // final count of 0.
    const int first = prompts.OpenYesNo(&window, "A", "a?", [&](TPrompts::Answer) { ++answers; });
    const int second = prompts.OpenYesNo(&window, "B", "b?", [&](TPrompts::Answer) { ++answers; });
    EXPECT_NE(first, second);
    // Two boxes are open and this may be either of them, which is enough because both are closed
    // below.
    QPointer<QMessageBox> box = openBox(window);
    ASSERT_FALSE(box.isNull());
    prompts.CloseYesNo(first);
    prompts.CloseYesNo(second);
    prompts.CloseYesNo(second); // already gone: nothing
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openBox(window), nullptr);
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(answers, 0);
}

TEST(ScriptedPrompts, HeldQuestionsWaitForTheirAnswer) {
    TScriptedPrompts prompts;
    QStringList seen;
    prompts.OnPrompt = [&](const QString &what) { seen.append(what); };
    QList<TPrompts::Answer> answers;
    // The one scripted No goes to the first question, whose callback runs before OpenYesNo
    // returns.
    prompts.YesNoAnswers = {TPrompts::Answer::No};
    prompts.OpenYesNo(nullptr, "Now", "answered as it opens", [&](TPrompts::Answer a) { answers.append(a); });
    EXPECT_EQ(answers, QList<TPrompts::Answer>({TPrompts::Answer::No}));
    prompts.HoldQuestions = true;
    const int held = prompts.OpenYesNo(nullptr, "Later", "held", [&](TPrompts::Answer a) { answers.append(a); });
    prompts.OpenYesNo(nullptr, "Closed", "closed", [&](TPrompts::Answer a) { answers.append(a); });
    EXPECT_EQ(answers.size(), 1);
    ASSERT_EQ(prompts.OpenQuestions.size(), 2);
    EXPECT_EQ(prompts.OpenQuestions[0].Number, held);
    // Closing "Closed" leaves "Later" as the one open question, so the first Yes reaches it and
    // the second finds nothing to answer and returns false.
    prompts.CloseYesNo(prompts.OpenQuestions[1].Number);
    EXPECT_TRUE(prompts.AnswerOpenQuestion(TPrompts::Answer::Yes));
    EXPECT_FALSE(prompts.AnswerOpenQuestion(TPrompts::Answer::Yes));
    EXPECT_EQ(answers, QList<TPrompts::Answer>({TPrompts::Answer::No, TPrompts::Answer::Yes}));
    // Questions are logged when asked, so the one closed unanswered is listed too: three
    // questions, two answers.
    EXPECT_EQ(prompts.Questions, QStringList({"Now", "Later", "Closed"}));
    EXPECT_EQ(seen, QStringList({"Now", "Later", "Closed"}));
}
