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
        for (int d = 0; d <= 9; ++d) {
            const auto key = static_cast<Qt::Key>(Qt::Key_0 + d);
            b.push_back({ConsoleKey::Digit, d, {QKeyCombination(key), QKeyCombination()},
                         QString::number(d)});
        }
        b.push_back({ConsoleKey::Route, 0,
                     {QKeyCombination(Qt::Key_Slash), QKeyCombination()},
                     QStringLiteral("/")});
        b.push_back({ConsoleKey::Section, 0,
                     {QKeyCombination(Qt::Key_Asterisk), QKeyCombination()},
                     QStringLiteral("*")});
        b.push_back({ConsoleKey::Reset, 0,
                     {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter)},
                     QStringLiteral("Enter")});
        b.push_back({ConsoleKey::DataForward, 0,
                     {QKeyCombination(Qt::Key_Right), QKeyCombination(Qt::Key_Plus)},
                     QStringLiteral("→ / +")});
        b.push_back({ConsoleKey::DataBack, 0,
                     {QKeyCombination(Qt::Key_Left), QKeyCombination(Qt::Key_Minus)},
                     QStringLiteral("← / -")});
        b.push_back({ConsoleKey::TapeNext, 0, {QKeyCombination(Qt::Key_Space), QKeyCombination()},
                     QStringLiteral("Space")});
        b.push_back({ConsoleKey::TapeBack, 0, {QKeyCombination(Qt::Key_Backspace), QKeyCombination()},
                     QStringLiteral("Backspace")});
        b.push_back({ConsoleKey::TapeStop, 0, {QKeyCombination(Qt::Key_End), QKeyCombination()},
                     QStringLiteral("End")});
        b.push_back({ConsoleKey::DisplayClear, 0, {QKeyCombination(Qt::Key_Delete), QKeyCombination()},
                     QStringLiteral("Delete")});
        return b;
    }();
    return bindings;
}

} // namespace velodna
