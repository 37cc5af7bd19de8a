/*
 * Turns an exception that escapes into an error shown to the user, and counts per thread how
 * deeply event delivery is nested. notify wraps each delivery in both, and showError falls back to
 * stderr when the prompter fails.
 */
#include "shell/errorhandler.h"

#include "shell/commandgate.h"
#include "shell/prompter.h"

#include "data/errors.h"

#include <cstdio>

QString currentExceptionText()
{
    // Rethrowing the active exception lets the catch clauses sort it by type. With no exception
    // active, throw; calls std::terminate, so this works only inside a catch block.
    try {
        throw;
    } catch (const VerodanError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void showError(const QString &text) noexcept
{
    try {
        prompter().error(text, QCoreApplication::translate("Shell", "Error"));
    } catch (...) {
        // The prompter itself failed: stderr is all that is left.
        std::fprintf(stderr, "verodan: [Error] %s\n", text.toLocal8Bit().constData());
    }
}

void showCurrentException() noexcept
{
    QString text;
    try {
        text = currentExceptionText();
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    showError(text);
}

VerodanApplication::VerodanApplication(int &argc, char **argv) : QApplication(argc, argv) {}

namespace {
// Per thread: the bus library's thread delivers its own events through notify too.
thread_local int deliveryDepth = 0;
} // namespace

int eventDeliveryDepth()
{
    return deliveryDepth;
}

bool VerodanApplication::notify(QObject *receiver, QEvent *event)
{
    // The destructor lowers the depth on every way out, whether by return or through the catch.
    struct Nesting {
        Nesting() { ++deliveryDepth; }
        ~Nesting() { --deliveryDepth; }
    } nesting;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
        return false;
    }
}
