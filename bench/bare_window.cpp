// The yardstick of bench/coldstart.sh: a bare Qt window of the main window's size that exits with 0 right
// after its first frame on screen, the way corvane-pos does with CORVANE_EXIT_AFTER_FIRST_FRAME=1.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
class FirstFrame : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Expose || e->type() == QEvent::UpdateRequest)
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });  // after the paint that follows
        return QObject::eventFilter(o, e);
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Corvane POS");
    window.setGeometry(10, 10, 1280, 720);
    auto* label = new QLabel("Corvane - POS", &window);
    label->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(&window))->addWidget(label);
    FirstFrame first;
    window.winId();
    window.installEventFilter(&first);
    window.windowHandle()->installEventFilter(&first);
    window.show();
    return app.exec();
}
