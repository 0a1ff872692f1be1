// TForm3, the help window: one editable memo with the built-in help text.
#pragma once

#include <QPlainTextEdit>

#include "ui/qt/KVXControls.h"

namespace nirvok {

class TForm3 : public TKVXForm {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    QPlainTextEdit* Memo1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace nirvok
