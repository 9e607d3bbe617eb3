#pragma once
// A terminal's steps through its real widgets, found by objectName, for the two-terminal shift. A step
// answers an empty text when it did what it says, else why not; each saves its grab when it ends.

#include <QString>

#include <memory>
#include <string>


class MyApp;

namespace shiftpeer {

class Terminal {
public:
    // `name` ("a", "b") names the grabs: shift_two_<name>_<nn>_<step>.png.
    Terminal(QString name, QString email, QString password);
    ~Terminal();

    // One line of the test (steps wait for what they started, running the event loop meanwhile): the step's name, then its argument (the rest of the line).
    std::string run(std::string line);
    // Closes the root view (its state holders and live lists end here).
    void close();

private:
    std::string signIn();
    std::string openTerminal();
    std::string sendKitchenOrder(QString reference);
    void grab(const std::string& step);

    QString name_, email_, password_;
    std::unique_ptr<MyApp> app_;
    int grabs_ = 0;
};

}  // namespace shiftpeer
