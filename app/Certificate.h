// The one-page certificate of a run that a person signs: drawn as a PDF from
// the run's JSON report, so that the paper and the record scripts read never
// say different things.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "front/ReportSave.h"

class QWidget;

namespace nirvok {

// Draws the certificate of `report` (a run's JSON report) into the PDF file
// `path`; answers "" or why it could not be written, in the user's language.
QString writeCertificate(const QString& path, const QByteArray& report);

// The save dialog of a report over `parent`: where, and JSON or PDF by the
// extension typed or else by the filter chosen; none when given up.
std::optional<ReportTarget> askReportTarget(QWidget* parent);

}  // namespace nirvok
