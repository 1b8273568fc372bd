// The questions the other table causes and the folded line of refused
// commands: one question open at a time, none while received commands are
// handled, one of a kind, and one line for a run of refusals.
#include "core/Protocol.h"
#include "core/StateDigest.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "support/TwoTables.h"

#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

struct PeerQuestions : OneTableTest {
    PeerQuestions() : OneTableTest("Red", 0) {}
    void SetUp() override {
        OneTableTest::SetUp();
        f->Player[1].Name = "Blue";
        prompts.HoldQuestions = true;
        prompts.OnPrompt = [this](const QString &what) {
            if (f->Dispatching())
                openedInDispatch.append(what);
        };
    }
    QByteArray frame(const QString &command) {
        return CommandFrame(++n, command.toUtf8(), f->Passphrases.PeerCommandPassphrase);
    }
    // A digest of this table with the other player's life changed.
    QString differingDigest() {
        TStateDigest d = MakeStateDigest(*f);
        d.Life[1] += 5;
        return StateDigestCommand(d);
    }
    QStringList openCaptions() const {
        QStringList out;
        for (const auto &q : prompts.OpenQuestions)
            out.append(q.Caption);
        return out;
    }
    qint32 n = 0;
    QStringList openedInDispatch;
};

} // namespace

TEST_F(PeerQuestions, AFloodOfQuestionsOpensOneAtATimeAndNoneInsideTheDispatcher) {
    QByteArray flood;
    for (int i = 0; i < 200; ++i)
        flood += frame("IWantToLoadAGame|") + frame("ReconnectMePls|") + frame(differingDigest());
    f->TessaroldeCommand(flood);
    EXPECT_TRUE(prompts.OpenQuestions.isEmpty()) << "nothing opens while the commands are handled";
    ASSERT_TRUE(WaitUntil([&] { return !prompts.OpenQuestions.isEmpty(); }));
    PumpEvents(50);
    EXPECT_EQ(openCaptions(), QStringList({"Load Saved Game"}));

    // Each kind once, in the order asked; the next opens once one is answered.
    ASSERT_TRUE(prompts.AnswerOpenQuestion(TPrompts::Answer::No));
    ASSERT_TRUE(WaitUntil([&] { return !prompts.OpenQuestions.isEmpty(); }));
    EXPECT_EQ(openCaptions(), QStringList({"Resynchronise Tables"}));
    ASSERT_TRUE(prompts.AnswerOpenQuestion(TPrompts::Answer::No));
    ASSERT_TRUE(WaitUntil([&] { return !prompts.OpenQuestions.isEmpty(); }));
    EXPECT_EQ(openCaptions(), QStringList({"Tables Differ"}));
    ASSERT_TRUE(prompts.AnswerOpenQuestion(TPrompts::Answer::No));
    PumpEvents(50);
    EXPECT_TRUE(prompts.OpenQuestions.isEmpty());
    EXPECT_EQ(prompts.Questions, QStringList({"Load Saved Game", "Resynchronise Tables", "Tables Differ"}));
    EXPECT_TRUE(openedInDispatch.isEmpty()) << openedInDispatch.join('\n').toStdString();
    EXPECT_TRUE(prompts.Errors.isEmpty());

    // The questions' texts name the other player.
    for (const QString &text : prompts.QuestionTexts.mid(0, 2))
        EXPECT_TRUE(text.startsWith("Blue ")) << text.toStdString();
    // The repeated offers and requests: one line that counts them.
    const QStringList lines = ChatLines(*f);
    EXPECT_EQ(lines.count("Blue is attempting to load a game."), 1);
    EXPECT_EQ(lines.filter("malformed commands").size(), 1);
    EXPECT_TRUE(lines.contains("Ignored 398 malformed commands from Blue.")) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("The tables differ: ").size(), 1);
    EXPECT_EQ(f->DispatchDepth, 0);
}

TEST_F(PeerQuestions, AnAnswerRunsItsActionAndAClosedQuestionNever) {
    QStringList answers;
    f->AskPeerQuestion("A", "First", "one", [&](bool yes) { answers.append(yes ? "A yes" : "A no"); });
    f->AskPeerQuestion("A", "First again", "dropped", [&](bool) { answers.append("A again"); });
    f->AskPeerQuestion("B", "Second", "two", [&](bool yes) { answers.append(yes ? "B yes" : "B no"); });
    f->AskPeerQuestion("C", "Third", "three", [&](bool) { answers.append("C"); });
    EXPECT_TRUE(f->PeerQuestionAsked("A") && f->PeerQuestionAsked("B") && f->PeerQuestionAsked("C"));
    ASSERT_TRUE(WaitUntil([&] { return !prompts.OpenQuestions.isEmpty(); }));
    EXPECT_EQ(openCaptions(), QStringList({"First"}));

    // A waiting question that no longer applies is dropped; an open one closed unanswered.
    f->ClosePeerQuestion("C");
    f->ClosePeerQuestion("A");
    EXPECT_FALSE(f->PeerQuestionAsked("A"));
    EXPECT_FALSE(f->PeerQuestionAsked("C"));
    ASSERT_TRUE(WaitUntil([&] { return openCaptions() == QStringList({"Second"}); }));
    ASSERT_TRUE(prompts.AnswerOpenQuestion(TPrompts::Answer::Yes));
    PumpEvents(50);
    EXPECT_EQ(answers, QStringList({"B yes"}));
    EXPECT_FALSE(f->PeerQuestionsPending());

    // Answered, a kind can be asked again.
    f->AskPeerQuestion("A", "First", "one more", [&](bool yes) { answers.append(yes ? "A yes" : "A no"); });
    ASSERT_TRUE(WaitUntil([&] { return !prompts.OpenQuestions.isEmpty(); }));
    ASSERT_TRUE(prompts.AnswerOpenQuestion(TPrompts::Answer::No));
    EXPECT_EQ(answers, QStringList({"B yes", "A no"}));
}

TEST_F(PeerQuestions, TheTablesDifferQuestionClosesWhenTheTablesAgreeAgain) {
    const int logLines = int(GameLogLines(folder).size());
    f->TessaroldeCommand(frame(differingDigest()));
    ASSERT_TRUE(WaitUntil([&] { return openCaptions() == QStringList({"Tables Differ"}); }));
    // Differing again while it is open: said once.
    f->TessaroldeCommand(frame(differingDigest()));
    EXPECT_EQ(ChatLines(*f).filter("The tables differ: ").size(), 1);

    f->TessaroldeCommand(frame(StateDigestCommand(MakeStateDigest(*f))));
    EXPECT_TRUE(prompts.OpenQuestions.isEmpty());
    EXPECT_FALSE(f->PeerQuestionAsked(TForm1::TablesDifferQuestion));
    PumpEvents(50);
    // Closed unanswered: the table was not asked for.
    EXPECT_FALSE(GameLogLines(folder).mid(logLines).contains("ReconnectMePls|"));
    EXPECT_FALSE(f->ReceivingLoadedGame);
}

TEST_F(PeerQuestions, RefusalsFoldIntoOneLineAtTheFootOfThePane) {
    QByteArray flood;
    for (int i = 0; i < 412; ++i)
        flood += frame(i % 2 ? "SetLife|x|1|" : "MoveCard|1|1|99999|0|0|10|10|");
    f->AddChatLine("Ready.", "Status");
    const qsizetype before = ChatLines(*f).size();
    f->TessaroldeCommand(flood);
    EXPECT_EQ(ChatLines(*f).size(), before + 1);
    EXPECT_EQ(ChatLines(*f).last(), "Ignored 412 malformed commands from Blue.");

    // Other lines in between: the count still stands once, under them.
    f->TessaroldeCommand(frame("Chat|Game|hello|") + frame("SetLife|y|1|"));
    EXPECT_EQ(ChatLines(*f).mid(before), QStringList({"hello", "Ignored 413 malformed commands from Blue."}));
    EXPECT_EQ(ChatLines(*f).filter("malformed").size(), 1);

    // After a quiet while a refusal says its own reason again.
    f->RefusalFoldMs = 30;
    PumpEvents(60);
    f->TessaroldeCommand(frame("SetPoison|2|x|"));
    EXPECT_EQ(ChatLines(*f).last(), "Ignored \"SetPoison\" from Blue: \"x\" is not a valid integer value.");
    EXPECT_EQ(ChatLines(*f).filter("malformed").size(), 1);
    EXPECT_TRUE(prompts.Errors.isEmpty());
    EXPECT_TRUE(openedInDispatch.isEmpty());
}

// A table that puts a question again the moment the player said no would
// keep a box in front of the player for good: after a no the same question
// is refused for a while, in the folded line, and then asked again.
TEST_F(PeerQuestions, AQuestionThePlayerSaidNoToIsNotPutAgainForAWhile) {
    f->PeerQuestionQuietMs = 300;
    const struct {
        const char *caption;
        QString command;
    } kinds[] = {
        {"Load Saved Game", "IWantToLoadAGame|"},
        {"Resynchronise Tables", "ReconnectMePls|"},
        {"New Game", "NewGameOffer|0123abcd|"},
        {"Tables Differ", differingDigest()},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.caption);
        f->TessaroldeCommand(frame(kind.command));
        ASSERT_TRUE(WaitUntil([&] { return openCaptions() == QStringList({kind.caption}); }));
        ASSERT_TRUE(prompts.AnswerOpenQuestion(TPrompts::Answer::No));
        const qsizetype lines = ChatLines(*f).size();

        // Repeated at once, again and again: no box, one line at most.
        for (int round = 0; round < 5; ++round) {
            QByteArray flood;
            for (int i = 0; i < 40; ++i)
                flood += frame(kind.command);
            f->TessaroldeCommand(flood);
            PumpEvents(20);
            EXPECT_TRUE(prompts.OpenQuestions.isEmpty()) << round;
        }
        EXPECT_EQ(prompts.Questions.count(kind.caption), 1);
        EXPECT_LE(ChatLines(*f).size(), lines + 1) << ChatLines(*f).mid(lines).join('\n').toStdString();
        if (ChatLines(*f).size() > lines)
            EXPECT_EQ(ChatLines(*f).last(), "Ignored 200 malformed commands from Blue.");

        // Once the while is over the other table may ask again.
        PumpEvents(f->PeerQuestionQuietMs + 50);
        f->TessaroldeCommand(frame(kind.command));
        ASSERT_TRUE(WaitUntil([&] { return openCaptions() == QStringList({kind.caption}); }));
        EXPECT_EQ(prompts.Questions.count(kind.caption), 2);
        ASSERT_TRUE(prompts.AnswerOpenQuestion(TPrompts::Answer::No));
        PumpEvents(20);
    }
    EXPECT_TRUE(openedInDispatch.isEmpty()) << openedInDispatch.join('\n').toStdString();
    EXPECT_TRUE(prompts.Errors.isEmpty());
}
