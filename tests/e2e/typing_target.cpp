// A window with one focused edit for the end-to-end tests of typed texts: after every change the edit's whole
// text (UTF-8) is in the file named by the first argument.

#include <QApplication>
#include <QLineEdit>
#include <QSaveFile>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    QLineEdit edit;
    edit.setWindowTitle("fenwarde typing target");
    edit.setMaxLength(32767);
    edit.resize(500, 40);
    QObject::connect(&edit, &QLineEdit::textChanged, [&file](const QString& text) {
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(text.toUtf8());
            out.commit();
        }
    });
    edit.show();
    return QApplication::exec();
}
