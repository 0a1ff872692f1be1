#include "app/Manual.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include "front/HelpText.h"
#include "sys/KVXi18n.h"

// The resources live in a static library: they are registered by hand.
static void initNirvokResources() { Q_INIT_RESOURCE(nirvok); }

namespace nirvok {

TForm3::TForm3(QWidget* parent)
    : TKVXForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint) {
    initNirvokResources();
    setObjectName("Form3");
    setWindowTitle(tr("Справка"));
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(595, 517);
    setModal(true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(0, 0, 595, 517);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabStopDistance(24);  // a bullet, then its text close by
    QFile text(QString(":/") + helpTextFile(currentLanguage()));
    if (text.open(QIODevice::ReadOnly)) {
        Memo1->setPlainText(QString::fromStdString(helpTextShown(text.readAll().toStdString())));
    }
    DoCreate();
}

void TForm3::showEvent(QShowEvent* event) {
    // Centred on the screen whatever the main window's position.
    centreOnScreen(this);
    TKVXForm::showEvent(event);
}

}  // namespace nirvok
