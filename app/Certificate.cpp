/*
 * Turns a run's JSON report into a signable one-page PDF, and asks the user where a report should
 * go and in which format. The drawing goes in two steps: the report's fields become an HTML
 * string, which a text document then lays out and paints onto an A4 page. Drawing failures come
 * back as translated text, with an empty string for success. The save dialog only picks a path and
 * format and writes nothing itself.
 */
#include "app/Certificate.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace nirvok {
namespace {

// The texts of the page, in the windows' catalogue under one context.
class Certificate {
    // Gives tr() the context "nirvok::Certificate". The translate() calls further down spell the
    // same context by hand, so the strings must agree or those messages lose their translation.
    Q_DECLARE_TR_FUNCTIONS(nirvok::Certificate)
public:
    static QString html(const QJsonObject& report);
};

// Report values and captions pass through here before joining the markup; a path such as "a<b>"
// would otherwise be read as a tag and vanish from the page.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

// A missing or non-object value yields an empty string, so an absent field leaves a blank cell
// instead of stopping the page.
QString codeText(const QJsonValue& coded) { return coded.toObject().value("text").toString(); }

// The medium of an item as the report knows it: make, model, serial, the
// file system.
QString medium(const QJsonObject& device) {
    QStringList parts;
    // Blank fields are dropped before joining, so no stray commas appear: vendor "A", an all-space
    // model, no serial, node "/dev/sdb" and "ext4" give "A, /dev/sdb, ext4".
    for (const char* key : {"vendor", "model", "serial"}) {
        if (const QString v = device.value(key).toString().trimmed(); !v.isEmpty()) {
            parts << v;
        }
    }
    if (const QString node = device.value("node").toString(); !node.isEmpty()) {
        parts << node;
    }
    if (const QString fs = device.value("file_system").toString(); !fs.isEmpty()) {
        parts << fs;
    }
    return parts.join(", ");
}

QString Certificate::html(const QJsonObject& r) {
    const QJsonObject program = r.value("program").toObject();
    const QJsonObject user = r.value("user").toObject();
    QString h;
    h += "<h2 align=center>" + esc(tr("Акт уничтожения данных")) + "</h2>";
    h += "<table cellspacing=0 cellpadding=2>";
    const auto row = [&h](const QString& name, const QString& value) {
        h += "<tr><td width=30%><b>" + esc(name) + "</b></td><td>" + esc(value) + "</td></tr>";
    };
    row(tr("Программа"), program.value("name").toString() + " " + program.value("version").toString());
    row(tr("Начало и конец"), r.value("started").toString() + " — " + r.value("ended").toString());
    row(tr("Пользователь"),
        user.value("name").toString() + " (uid " + QString::number(user.value("uid").toInt()) + ")");
    row(tr("Компьютер"), r.value("host").toString());
    // A free-space wipe is drawn as one more line: its volume in place of a
    // path.
    QJsonArray items = r.value("items").toArray();
    // Works on copies, so the report itself is unchanged. The item loop reads the wipe by the same
    // keys as a file: device, result and warnings.
    if (r.value("free_space").isObject()) {
        QJsonObject wipe = r.value("free_space").toObject();
        wipe.insert("path", tr("Свободное место: %1").arg(wipe.value("volume").toString()));
        items.append(wipe);
    }
    if (!items.isEmpty()) {
        // Method and pass count come from the first entry alone; the free-space wipe is that entry
        // only when there are no other items. The number passed to tr() fills %n and selects the
        // plural form.
        const QJsonObject first = items.first().toObject();
        row(tr("Метод"), codeText(first.value("method")) + " — " +
                             tr("проходов: %n", nullptr,
                                first.value("passes").toObject().value("planned").toInt()));
    }
    h += "</table>";
    h += "<p><b>" + esc(tr("Элементы")) + "</b></p>";
    h += "<table border=1 cellspacing=0 cellpadding=3 width=100%><tr><th>" + esc(tr("Путь")) + "</th><th>" +
         esc(tr("Носитель")) + "</th><th>" + esc(tr("Итог")) + "</th><th>" + esc(tr("Предупреждения")) +
         "</th></tr>";
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        QStringList warnings;
        for (const QJsonValue& w : item.value("warnings").toArray()) {
            warnings << codeText(w);
        }
        h += "<tr><td>" + esc(item.value("path").toString()) + "</td><td>" +
             esc(medium(item.value("device").toObject())) + "</td><td>" + esc(codeText(item.value("result"))) +
             "</td><td>" + esc(warnings.join("; ")) + "</td></tr>";
    }
    h += "</table>";
    h += "<p><b>" + esc(tr("Заключение")) + ":</b> " + esc(codeText(r.value("claim"))) + "</p>";
    for (const QJsonValue& n : r.value("notes").toArray()) {
        h += "<p>" + esc(codeText(n)) + "</p>";
    }
    h += "<br><br><table width=100% cellpadding=6>";
    for (const QString& line : {tr("Ф. И. О."), tr("Подпись"), tr("Дата")}) {
        h += "<tr><td width=25%>" + esc(line) + "</td><td>______________________________________</td></tr>";
    }
    h += "</table>";
    return h;
}

}  // namespace

QString writeCertificate(const QString& path, const QByteArray& report) {
    const QJsonDocument json = QJsonDocument::fromJson(report);
    // Text that fails to parse gives a null document, so this rejects it along with a top-level
    // array, before the target file is touched.
    if (!json.isObject()) {
        return QCoreApplication::translate("nirvok::Certificate", "отчёт повреждён");
    }
    if (QFileInfo(path).isDir()) {
        return QCoreApplication::translate("nirvok::Certificate", "это папка");
    }
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    // Page size, margins and resolution are set before painting begins, because the viewport read
    // below depends on them. At 300 dots per inch the 9-point font is 37.5 dots high.
    writer.setResolution(300);
    writer.setTitle(QCoreApplication::translate("nirvok::Certificate", "Акт уничтожения данных"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return QCoreApplication::translate("nirvok::Certificate", "файл не удалось создать");
    }
    QTextDocument doc;
    // Laid out in the writer's own dots, so that points are points on paper.
    doc.documentLayout()->setPaintDevice(&writer);
    QFont font("DejaVu Sans");
    font.setPointSizeF(9);
    doc.setDefaultFont(font);
    const QRect page = painter.viewport();
    doc.setPageSize(QSizeF(page.width(), page.height()));
    doc.setHtml(Certificate::html(json.object()));
    // One page: a long list of items is shrunk to fit rather than spilling
    // onto a second sheet the signature would not cover.
    const qreal height = doc.size().height();
    if (height > page.height()) {
        // With a page 3000 dots high and text of 4000, scale is 0.75: the layout page grows by a
        // third each way, the text is laid out again on it, and the painter shrinks it back,
        // making 9 points 6.75.
        const qreal scale = page.height() / height;
        doc.setPageSize(QSizeF(page.width() / scale, page.height() / scale));
        painter.scale(scale, scale);
    }
    doc.drawContents(&painter);
    // Ended explicitly because this completes the PDF and its result is needed; the destructor
    // would discard it.
    if (!painter.end()) {
        return QCoreApplication::translate("nirvok::Certificate", "файл не удалось записать");
    }
    return {};
}

std::optional<ReportTarget> askReportTarget(QWidget* parent) {
    const QString json = Certificate::tr("Отчёт - json (*.json)");
    const QString pdf = Certificate::tr("Акт для подписи - pdf (*.pdf)");
    QString filter = json;
    QString path = QFileDialog::getSaveFileName(parent, Certificate::tr("Сохранить отчёт…"), QString(), json + ";;" + pdf, &filter);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // The extension typed wins; else the filter chosen decides, and names
    // the file after it.
    ReportFormat format = filter == pdf ? ReportFormat::pdf : ReportFormat::json;
    // Only the part after the last dot counts, in any letter case: "act.PDF" is a PDF even under
    // the JSON filter, while "run.v2" under the PDF filter becomes "run.v2.pdf".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "pdf") {
        format = ReportFormat::pdf;
    } else if (suffix == "json") {
        format = ReportFormat::json;
    } else {
        path += format == ReportFormat::pdf ? ".pdf" : ".json";
    }
    return ReportTarget{QFile::encodeName(path).toStdString(), format};
}

}  // namespace nirvok
