#include "records/ui/report_view.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include "widgets/style.h"

namespace {

QString screen_font_family()
{
    static const QString family = QFontDatabase::families().contains(u"Courier New")
                                      ? QStringLiteral("Courier New")
                                      : report_font_family();
    return family;
}

} // namespace

void render_text(QPlainTextEdit* view, const std::vector<ReportPart>& parts)
{
    // The report on screen grows with the chosen text size; the saved text and PDF do not.
    QFont font(screen_font_family());
    font.setPointSizeF(12 * style::text_scale());
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    view->setFont(font);
    // The padding belongs to the view, so it stays white like the text area.
    view->setStyleSheet(QStringLiteral("QPlainTextEdit { color: black; background: white; "
                                       "padding: 18px 20px; }"));
    view->document()->setDocumentMargin(0);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WordWrap);
    view->setPlainText(plain_text(parts));
    view->setReadOnly(true);
    view->moveCursor(QTextCursor::Start);
    view->verticalScrollBar()->setValue(0);
}
