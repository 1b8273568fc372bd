#pragma once
// Every question the programs ask the user goes through one interface, so
// tests can answer without a modal loop and record what was shown.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QMessageBox;

class QWidget;

class TPrompts {
public:
    enum class Answer { Yes, No, Ok, Cancel };

    virtual ~TPrompts() = default;
    // False when the user cancels; value holds the answer otherwise.
    virtual bool InputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &value);
    virtual void ShowMessage(QWidget *parent, const QString &text);
    virtual Answer AskYesNo(QWidget *parent, const QString &caption, const QString &text);
    // A yes/no question that holds nobody: it is shown over parent (input to
    // that window waits for it) and the call returns at once; answered runs
    // later, once, unless the question is closed first. Returns the number
    // CloseYesNo takes.
    virtual int OpenYesNo(QWidget *parent, const QString &caption, const QString &text,
                          std::function<void(Answer)> answered);
    // Closes a question OpenYesNo opened, unanswered; nothing when it is gone.
    virtual void CloseYesNo(int question);
    // Work not saved is about to go: Save (Yes), Discard (No) or Cancel.
    virtual Answer AskSaveChanges(QWidget *parent, const QString &caption, const QString &text);
    // A choice of two acts named by the caller ("Add", "Replace") or Cancel:
    // Yes for the first, No for the second, Cancel for Cancel or a closed box.
    virtual Answer AskChoice(QWidget *parent, const QString &caption, const QString &text, const QString &first,
                             const QString &second);
    virtual QString OpenFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
    // Asks nothing about an existing file; the caller does.
    virtual QString SaveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
    virtual QString FolderName(QWidget *parent, const QString &caption, const QString &folder);
    // An error that ended a handler (a text that was not a number, ...).
    virtual void ReportError(QWidget *parent, const QString &message);
    // Opens an address with the desktop's browser.
    virtual bool OpenUrl(const QString &url);

protected:
    int NextQuestion = 0;

private:
    QHash<int, QPointer<QMessageBox>> openBoxes_;
};

// Runs a handler and reports any exception through the prompts, so nothing
// crosses the event loop.
void RunGuarded(TPrompts &prompts, QWidget *parent, const std::function<void()> &handler);

// Answers prompts from scripted lists and records everything; for tests.
class TScriptedPrompts : public TPrompts {
public:
    QStringList InputAnswers;   // each answer consumed in turn; "\x1b" cancels
    QList<Answer> YesNoAnswers; // default Yes when empty; AskSaveChanges takes them too
    QStringList FileAnswers;    // open/save/folder answers; empty entry cancels
    QStringList FileStarts;     // where each open/save/folder dialog started
    QStringList Messages;       // every ShowMessage text
    QStringList Errors;         // every ReportError text
    QStringList Questions;      // captions of input queries and yes/no boxes
    QStringList QuestionTexts;  // the text of every yes/no question, open or asking
    QStringList OpenedUrls;
    bool BrowserPresent = true; // what OpenUrl answers
    // Open yes/no questions stay open until AnswerOpenQuestion (else each is
    // answered from YesNoAnswers as it opens).
    bool HoldQuestions = false;
    struct TOpenQuestion {
        int Number;
        QString Caption, Text;
        std::function<void(Answer)> Answered;
    };
    QList<TOpenQuestion> OpenQuestions;
    // Answers the oldest held question; false when none is open.
    bool AnswerOpenQuestion(Answer answer);
    // Runs at every prompt of any kind as it opens, with its caption or text:
    // a test can check when prompts open.
    std::function<void(const QString &what)> OnPrompt;

    bool InputQuery(QWidget *, const QString &caption, const QString &prompt, QString &value) override;
    void ShowMessage(QWidget *, const QString &text) override;
    Answer AskYesNo(QWidget *, const QString &caption, const QString &text) override;
    int OpenYesNo(QWidget *, const QString &caption, const QString &text,
                  std::function<void(Answer)> answered) override;
    void CloseYesNo(int question) override;
    Answer AskSaveChanges(QWidget *, const QString &caption, const QString &text) override;
    // Answered from YesNoAnswers, recorded as a yes/no question.
    Answer AskChoice(QWidget *, const QString &caption, const QString &text, const QString &first,
                     const QString &second) override;
    QString OpenFileName(QWidget *, const QString &, const QString &, const QString &) override;
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &) override;
    QString FolderName(QWidget *, const QString &, const QString &) override;
    void ReportError(QWidget *, const QString &message) override;
    bool OpenUrl(const QString &url) override;

private:
    QString nextFile();
    void opening(const QString &what) const;
};
