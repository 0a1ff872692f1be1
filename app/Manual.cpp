#include "app/Manual.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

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
    // As large as the text was laid out for, unless the screen is smaller
    // (a small screen, or a large scale): then the user may make it larger
    // again, and the memo scrolls.
    setMinimumSize(200, 150);
    resize(kSize);
    setModal(true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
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
    resize(fittingSize(this, kSize));
    // Centred on the screen whatever the main window's position.
    centreOnScreen(this);
    TKVXForm::showEvent(event);
    fitWhenFramed(this);
}

}  // namespace nirvok
