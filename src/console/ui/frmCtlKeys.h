#pragma once
// The keys that work the console without a mouse, from the console and from
// the fare panel. Each stands for one button and presses it as a click does.
#include <QKeyCombination>
#include <QString>
#include <array>
#include <vector>

namespace velodna {

enum class ConsoleKey {
    Digit,        // CommandButton1(0..9), index = the digit
    Route,        // CommandButton1(10) "系統"
    Section,      // CommandButton1(11) "区間"
    Reset,        // Command1 of the entry panel in front
    DataForward,  // Command2(1)
    DataBack,     // Command2(0)
    TapeNext,     // cmdTapeNext
    TapeBack,     // cmdTapeBack
    TapeStop,     // cmdTapeStop
    DisplayClear, // Check1
};

struct ConsoleKeyBinding {
    ConsoleKey target;
    int index; // the digit for ConsoleKey::Digit, else 0
    // Unused slots hold Qt::Key_unknown.
    std::array<QKeyCombination, 2> keys;
    // How the key is named in the control's tooltip.
    QString keyText;
};

// A shortcut matches a key of the numeric keypad by its plain key, so "7"
// and "*" also stand for the keypad's 7 and *.
inline const std::vector<ConsoleKeyBinding>& consoleKeyBindings()
{
    static const std::vector<ConsoleKeyBinding> bindings = [] {
        std::vector<ConsoleKeyBinding> b;
        auto add = [&b](ConsoleKey target, int index, Qt::Key key, Qt::Key other, const QString& text) {
            b.push_back({target, index, {QKeyCombination(key), QKeyCombination(other)}, text});
        };
        for (int d = 0; d <= 9; ++d)
            add(ConsoleKey::Digit, d, static_cast<Qt::Key>(Qt::Key_0 + d), Qt::Key_unknown,
                QString::number(d));
        add(ConsoleKey::Route, 0, Qt::Key_Slash, Qt::Key_unknown, QStringLiteral("/"));
        add(ConsoleKey::Section, 0, Qt::Key_Asterisk, Qt::Key_unknown, QStringLiteral("*"));
        add(ConsoleKey::Reset, 0, Qt::Key_Return, Qt::Key_Enter, QStringLiteral("Enter"));
        add(ConsoleKey::DataForward, 0, Qt::Key_Right, Qt::Key_Plus, QStringLiteral("→ / +"));
        add(ConsoleKey::DataBack, 0, Qt::Key_Left, Qt::Key_Minus, QStringLiteral("← / -"));
        add(ConsoleKey::TapeNext, 0, Qt::Key_Space, Qt::Key_unknown, QStringLiteral("Space"));
        add(ConsoleKey::TapeBack, 0, Qt::Key_Backspace, Qt::Key_unknown, QStringLiteral("Backspace"));
        add(ConsoleKey::TapeStop, 0, Qt::Key_End, Qt::Key_unknown, QStringLiteral("End"));
        add(ConsoleKey::DisplayClear, 0, Qt::Key_Delete, Qt::Key_unknown, QStringLiteral("Delete"));
        return b;
    }();
    return bindings;
}

} // namespace velodna
