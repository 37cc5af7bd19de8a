#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QWidget;

// Every message box, confirmation, text input and file or folder chooser of the
// program goes through the one installed Prompter. The real one shows Qt dialogs; a
// scripted one answers from a queue (tests, runs without a user). Whatever is shown
// is also written as one line to stderr.
class Prompter {
public:
    enum class Kind {
        Message,     // plain box with OK
        YesNo,       // confirmation
        YesNoCancel, // the themed box with three buttons
        OkCancel,    // confirmation
        Input,       // one line of text
        OpenFile,    // existing file
        SaveFile,    // file to write
        Folder,      // existing folder
        Color,       // colour chooser
    };
    enum class Button { Ok, Cancel, Yes, No };
    // The icon a plain message shows; questions always show the question icon.
    enum class Icon { Information, Warning, Error };

    struct Prompt {
        Kind kind = Kind::Message;
        QString caption;
        QString text;   // message, question or input label
        QString value;  // initial input text, start folder / file of a chooser, or colour name
        QString filter; // chooser filter in the old "Title|*.a;*.b|..." form
        Button defaultButton = Button::Ok;
        Icon icon = Icon::Information;
    };
    struct Reply {
        Button button = Button::Ok;
        QString text; // typed text, chosen path or colour name; empty when cancelled
    };

    virtual ~Prompter() = default;

    void message(const QString &text, const QString &caption = {});
    // A plain message about something that failed, or that may cause trouble.
    void error(const QString &text, const QString &caption = {});
    void warning(const QString &text, const QString &caption = {});
    Button yesNo(const QString &text, const QString &caption = {}, Button def = Button::Yes);
    Button yesNoCancel(const QString &text, const QString &caption = {}, Button def = Button::Yes);
    bool okCancel(const QString &text, const QString &caption = {}, Button def = Button::Ok);
    // false when cancelled; text receives the typed text.
    bool inputText(const QString &caption, const QString &label, QString &text);
    // Empty when cancelled.
    QString openFileName(const QString &caption, const QString &filter = {}, const QString &start = {});
    QString saveFileName(const QString &caption, const QString &filter = {}, const QString &start = {});
    QString folderName(const QString &caption, const QString &start = {});
    // Invalid when cancelled.
    QColor color(const QString &caption, const QColor &initial);

    // Logs and answers one prompt; every convenience call above ends here.
    Reply ask(const Prompt &prompt);

    static QString kindName(Kind kind);

protected:
    virtual Reply answer(const Prompt &prompt) = 0;
};

// Shows Qt dialogs over the active window. Without a display (offscreen platform, or
// VERODAN_HEADLESS=1) it never blocks: it takes each prompt's default answer.
class DialogPrompter : public Prompter {
public:
    static bool headless();

protected:
    Reply answer(const Prompt &prompt) override;
};

// Answers from a queue and records every prompt. Plain messages (one button) take no
// answer from the queue; every other prompt takes the next one, or its default
// answer when the queue is empty.
class ScriptedPrompter : public Prompter {
public:
    void push(Button button, const QString &text = {}) { replies_.push_back({button, text}); }
    void pushText(const QString &text) { replies_.push_back({Button::Ok, text}); }

    const std::vector<Prompt> &prompts() const { return prompts_; }
    // Texts of all prompts in order (convenient for comparisons).
    QStringList texts() const;
    QStringList texts(Kind kind) const;
    void clear()
    {
        prompts_.clear();
        replies_.clear();
    }
    size_t pendingReplies() const { return replies_.size(); }

protected:
    Reply answer(const Prompt &prompt) override;

private:
    std::deque<Reply> replies_;
    std::vector<Prompt> prompts_;
};

// The installed prompter; a DialogPrompter unless another one was set.
Prompter &prompter();
// Installs p (not owned); nullptr goes back to the dialog prompter.
void setPrompter(Prompter *p);

// Installs a prompter for the lifetime of the scope (tests).
class PrompterScope {
public:
    explicit PrompterScope(Prompter &p);
    ~PrompterScope();
    PrompterScope(const PrompterScope &) = delete;
    PrompterScope &operator=(const PrompterScope &) = delete;

private:
    Prompter *previous_;
};
