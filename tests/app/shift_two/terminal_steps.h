#pragma once
// A terminal's steps for the two-terminal shift, each a few of the whole-shift driver's steps through the
// real widgets. A step answers an empty text when it did what it says, else why not, and saves its grab
// (shift_two_<name>_<nn>_<what>.png) when it ends.

#include <QString>

#include <memory>
#include <string>

namespace shift {
class ShiftDriver;
}

namespace shiftpeer {

class Terminal {
public:
    // Over the process's cloud instances (the terminal's start-up installs them); `name` is "a" or "b".
    Terminal(QString name, QString email, QString password);
    ~Terminal();

    // One line of the test: the step's name, then its argument (the rest of the line). Steps wait for
    // what they started, running the event loop meanwhile; an order step puts the new order's id in
    // `result`.
    std::string run(std::string line, std::string* result);
    // Closes the root view (its state holders and live lists end here).
    void close();

private:
    QString name_, email_, password_;
    std::unique_ptr<shift::ShiftDriver> driver_;
};

}  // namespace shiftpeer
