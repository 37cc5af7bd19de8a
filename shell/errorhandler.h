#pragma once
#include <QApplication>
#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

// The general error handler: an error that escapes a command or a window's set-up is
// shown with its own text, the command ends there and the program keeps running.
// Qt's frames are not built to let exceptions pass, so every body reached from a
// signal or an event runs inside guard(); VerodanApplication::notify is only the last
// line of defence.

// The text of the exception currently being handled (inside a catch block).
QString currentExceptionText();
// Shows the text of the exception currently being handled. Never throws.
void showCurrentException() noexcept;
// Shows an error text through the prompter. Never throws.
void showError(const QString &text) noexcept;

// Runs fn; an exception is shown and swallowed. Returns false when fn threw.
template <class Fn>
bool guard(Fn &&fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        showCurrentException();
        return false;
    }
}

// Wraps a slot body so that it can be connected to any signal safely:
//   connect(button, &QPushButton::clicked, this, guarded([this] { SaveClick(); }));
template <class Fn>
auto guarded(Fn fn)
{
    // Callable only with arguments the body takes, so Qt's connect() picks how many
    // of the signal's arguments to pass (a body may leave them all out).
    return [fn = std::move(fn)](auto &&...args) mutable -> void requires std::is_invocable_v<Fn &, decltype(args)...>
    {
        guard([&] { fn(std::forward<decltype(args)>(args)...); });
    };
}

// The application object. Its notify() catches what a handler let slip.
class VerodanApplication : public QApplication {
public:
    VerodanApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
