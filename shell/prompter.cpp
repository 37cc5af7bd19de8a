/*
 * Routes questions to the user through one prompter. Prompter's convenience calls pack a Prompt,
 * and ask logs it to stderr as one line, counts it as open and passes it to the subclass's answer.
 * DialogPrompter shows the matching Qt dialog, or returns a default reply when there is no
 * display. ScriptedPrompter records each prompt and hands out queued replies. prompter() gives the
 * installed prompter, or else the dialogs; setPrompter and PrompterScope install another.
 */
#include "shell/prompter.h"

#include "shell/commandgate.h"

#include "reports/engine/designer/filefilter.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <cstdio>

namespace {

Prompter *installed = nullptr;

QString oneLine(QString s)
{
    // CR LF is replaced first, so one such break becomes a single literal backslash-n instead of
    // two.
    s.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return s;
}

void logPrompt(const Prompter::Prompt &p)
{
    // A Yes/No question captioned "Save" logs as verodan: [YesNo] Save: Keep changes?; without a
    // caption the colon part is left out.
    QString line = QStringLiteral("verodan: [%1]").arg(Prompter::kindName(p.kind));
    if (!p.caption.isEmpty())
        line += QLatin1Char(' ') + oneLine(p.caption) + QLatin1Char(':');
    line += QLatin1Char(' ') + oneLine(p.text);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

Prompter::Reply defaultReply(const Prompter::Prompt &p)
{
    // Headless and scripted runs answer with these: questions take the prompt's default button,
    // text input accepts its preset value, and file, folder and colour choices are cancelled.
    switch (p.kind) {
    case Prompter::Kind::Message: return {Prompter::Button::Ok, {}};
    case Prompter::Kind::YesNo:
    case Prompter::Kind::YesNoCancel:
    case Prompter::Kind::OkCancel: return {p.defaultButton, {}};
    case Prompter::Kind::Input: return {Prompter::Button::Ok, p.value};
    case Prompter::Kind::OpenFile:
    case Prompter::Kind::SaveFile:
    case Prompter::Kind::Folder:
    case Prompter::Kind::Color: return {Prompter::Button::Cancel, {}};
    }
    return {};
}

QMessageBox::StandardButton toStandard(Prompter::Button b)
{
    switch (b) {
    case Prompter::Button::Ok: return QMessageBox::Ok;
    case Prompter::Button::Cancel: return QMessageBox::Cancel;
    case Prompter::Button::Yes: return QMessageBox::Yes;
    case Prompter::Button::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

Prompter::Button fromStandard(int b)
{
    switch (b) {
    case QMessageBox::Yes: return Prompter::Button::Yes;
    case QMessageBox::No: return Prompter::Button::No;
    case QMessageBox::Ok: return Prompter::Button::Ok;
    // Any code other than Yes, No and Ok maps to Cancel.
    default: return Prompter::Button::Cancel;
    }
}

} // namespace

QString Prompter::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Message: return QStringLiteral("Message");
    case Kind::YesNo: return QStringLiteral("YesNo");
    case Kind::YesNoCancel: return QStringLiteral("YesNoCancel");
    case Kind::OkCancel: return QStringLiteral("OkCancel");
    case Kind::Input: return QStringLiteral("Input");
    case Kind::OpenFile: return QStringLiteral("OpenFile");
    case Kind::SaveFile: return QStringLiteral("SaveFile");
    case Kind::Folder: return QStringLiteral("Folder");
    case Kind::Color: return QStringLiteral("Color");
    }
    return {};
}

namespace {
int openQuestions = 0;
} // namespace

int pendingQuestions()
{
    return openQuestions;
}

Prompter::Reply Prompter::ask(const Prompt &prompt)
{
    logPrompt(prompt);
    // The guard object counts the question on entry and uncounts it on leaving, even when answer
    // throws, so pendingQuestions gives the questions open now, nested ones included.
    struct Open {
        Open() { ++openQuestions; }
        ~Open() { --openQuestions; }
    } open;
    return answer(prompt);
}

void Prompter::message(const QString &text, const QString &caption)
{
    ask({Kind::Message, caption, text, {}, {}, Button::Ok});
}

void Prompter::error(const QString &text, const QString &caption)
{
    ask({Kind::Message, caption, text, {}, {}, Button::Ok, Icon::Error});
}

void Prompter::warning(const QString &text, const QString &caption)
{
    ask({Kind::Message, caption, text, {}, {}, Button::Ok, Icon::Warning});
}

Prompter::Button Prompter::yesNo(const QString &text, const QString &caption, Button def)
{
    return ask({Kind::YesNo, caption, text, {}, {}, def}).button;
}

Prompter::Button Prompter::yesNoCancel(const QString &text, const QString &caption, Button def)
{
    return ask({Kind::YesNoCancel, caption, text, {}, {}, def}).button;
}

bool Prompter::okCancel(const QString &text, const QString &caption, Button def)
{
    return ask({Kind::OkCancel, caption, text, {}, {}, def}).button == Button::Ok;
}

bool Prompter::inputText(const QString &caption, const QString &label, QString &text)
{
    // On anything but Ok, text keeps its old value.
    const Reply r = ask({Kind::Input, caption, label, text, {}, Button::Ok});
    if (r.button != Button::Ok)
        return false;
    text = r.text;
    return true;
}

QString Prompter::openFileName(const QString &caption, const QString &filter, const QString &start)
{
    // The caption doubles as the prompt text, so the log line and the scripted texts() show it.
    const Reply r = ask({Kind::OpenFile, caption, caption, start, filter, Button::Ok});
    return r.button == Button::Ok ? r.text : QString();
}

QString Prompter::saveFileName(const QString &caption, const QString &filter, const QString &start)
{
    const Reply r = ask({Kind::SaveFile, caption, caption, start, filter, Button::Ok});
    return r.button == Button::Ok ? r.text : QString();
}

QString Prompter::folderName(const QString &caption, const QString &start)
{
    const Reply r = ask({Kind::Folder, caption, caption, start, {}, Button::Ok});
    return r.button == Button::Ok ? r.text : QString();
}

QColor Prompter::color(const QString &caption, const QColor &initial)
{
    // The colour travels as a #AARRGGBB string so that alpha survives the round trip; a cancelled
    // choice gives an invalid QColor.
    const Reply r = ask({Kind::Color, caption, caption, initial.name(QColor::HexArgb), {}, Button::Ok});
    return r.button == Button::Ok ? QColor::fromString(r.text) : QColor();
}

bool DialogPrompter::headless()
{
    // Headless when the environment variable is 1, when the application is not a QApplication, or
    // on the offscreen or minimal platform.
    if (qEnvironmentVariable("VERODAN_HEADLESS") == QLatin1String("1"))
        return true;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

Prompter::Reply DialogPrompter::answer(const Prompt &p)
{
    if (headless())
        return defaultReply(p);

    QWidget *parent = QApplication::activeWindow();
    // Dialogs are parented to the active window, null when there is none, and take the
    // application's display name when no caption is given.
    const QString caption = p.caption.isEmpty() ? QGuiApplication::applicationDisplayName() : p.caption;
    switch (p.kind) {
    case Kind::Message:
        switch (p.icon) {
        case Icon::Error: QMessageBox::critical(parent, caption, p.text); break;
        case Icon::Warning: QMessageBox::warning(parent, caption, p.text); break;
        case Icon::Information: QMessageBox::information(parent, caption, p.text); break;
        }
        // A message box answers Ok whichever icon it shows.
        return {Button::Ok, {}};
    case Kind::YesNo:
        return {fromStandard(QMessageBox::question(parent, caption, p.text, QMessageBox::Yes | QMessageBox::No,
                                                   toStandard(p.defaultButton))),
                {}};
    case Kind::YesNoCancel: {
        const int b =
            QMessageBox::question(parent, caption, p.text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  toStandard(p.defaultButton));
        return {fromStandard(b), {}};
    }
    case Kind::OkCancel:
        return {fromStandard(QMessageBox::question(parent, caption, p.text, QMessageBox::Ok | QMessageBox::Cancel,
                                                   toStandard(p.defaultButton))),
                {}};
    case Kind::Input: {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, caption, p.text, QLineEdit::Normal, p.value, &ok);
        // Cancel gives an empty text; Ok with an empty field still counts as Ok.
        return {ok ? Button::Ok : Button::Cancel, ok ? text : QString()};
    }
    case Kind::OpenFile: {
        const QString f = QFileDialog::getOpenFileName(parent, caption, p.value, report::designer::qtFilter(p.filter));
        // The file dialogs give an empty string on cancel, so an empty result is taken as Cancel;
        // the filter goes through qtFilter first.
        return {f.isEmpty() ? Button::Cancel : Button::Ok, f};
    }
    case Kind::SaveFile: {
        const QString f = QFileDialog::getSaveFileName(parent, caption, p.value, report::designer::qtFilter(p.filter));
        return {f.isEmpty() ? Button::Cancel : Button::Ok, f};
    }
    case Kind::Folder: {
        const QString f = QFileDialog::getExistingDirectory(parent, caption, p.value);
        return {f.isEmpty() ? Button::Cancel : Button::Ok, f};
    }
    case Kind::Color: {
        const QColor c = QColorDialog::getColor(QColor::fromString(p.value), parent, caption);
        return {c.isValid() ? Button::Ok : Button::Cancel, c.isValid() ? c.name(QColor::HexArgb) : QString()};
    }
    }
    // Reached only when the kind is none of the listed values.
    return defaultReply(p);
}

Prompter::Reply ScriptedPrompter::answer(const Prompt &p)
{
    prompts_.push_back(p);
    // Messages never use up a queued reply; replies are consumed front first, one per question,
    // and an empty queue falls back to the default reply.
    if (p.kind == Kind::Message || replies_.empty())
        return defaultReply(p);
    Reply r = replies_.front();
    replies_.pop_front();
    return r;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Prompt &p : prompts_)
        out << p.text;
    return out;
}

QStringList ScriptedPrompter::texts(Kind kind) const
{
    QStringList out;
    for (const Prompt &p : prompts_)
        if (p.kind == kind)
            out << p.text;
    return out;
}

Prompter &prompter()
{
    // An installed prompter wins; otherwise a DialogPrompter made on first use serves the rest of
    // the run.
    if (installed)
        return *installed;
    static DialogPrompter dialogs;
    return dialogs;
}

void setPrompter(Prompter *p)
{
    // Only the pointer is kept, so the object must outlive its installation; null goes back to the
    // dialogs.
    installed = p;
}

// Scopes nest: each remembers what was installed before it and puts it back on destruction, so
// they must end in reverse order.
PrompterScope::PrompterScope(Prompter &p) : previous_(installed)
{
    installed = &p;
}

PrompterScope::~PrompterScope()
{
    installed = previous_;
}
