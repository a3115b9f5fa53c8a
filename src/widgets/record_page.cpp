#include "widgets/record_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/autosave_editor.h"
#include "widgets/header_band.h"
#include "widgets/style.h"

DetailsPane::DetailsPane(const QString& title, const QString& button_text, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("detailsPane"));
    style::set_role(this, style::role::DETAILS_BOX);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 14);
    column->setSpacing(8);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("detailsTitle"));
    style::style_label(heading, 14, true);
    column->addWidget(heading);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("detailsText"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setFont(style::font(12));
    m_text->setAccessibleName(title);
    // Tab moves on to the next control instead of being typed into a read-only text.
    m_text->setTabChangesFocus(true);
    column->addWidget(m_text, 1);

    if (!button_text.isEmpty()) {
        m_button = new QPushButton(style::button_text(button_text), this);
        m_button->setObjectName(QStringLiteral("detailsButton"));
        style::style_secondary_button(m_button, 11);
        column->addWidget(m_button, 0, Qt::AlignLeft);
    }
}

void DetailsPane::set_text(const QString& text)
{
    m_text->setPlainText(text);
}

QString DetailsPane::text() const
{
    return m_text->toPlainText();
}

RecordListPage::RecordListPage(const RecordPageTexts& texts, QWidget* parent)
    : SectionPage(parent), m_no_selection(texts.no_selection)
{
    style::set_role(this, style::role::PAGE);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new HeaderBand(texts.title, texts.description, this, 23);
    m_header->description_label()->setFont(style::font(12));
    column->addWidget(m_header);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    column->addWidget(m_body, 1);

    m_controls = new ControlBar(texts.controls, m_body);
    body->addWidget(m_controls);

    auto* hint = new QLabel(texts.hint, m_body);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setMaximumWidth(750);
    style::style_label(hint, 10, false, style::BODY_TEXT);
    hint->setContentsMargins(24, 4, 24, 10);
    body->addWidget(hint);

    auto* work = new QHBoxLayout;
    work->setContentsMargins(24, 0, 24, 24);
    work->setSpacing(16);
    m_table = new RecordTable(texts.columns, texts.row_height, m_body);
    m_table->setObjectName(QStringLiteral("recordTable"));
    m_table->setAccessibleName(texts.title);
    m_details = new DetailsPane(texts.details_title, texts.details_button, m_body);
    work->addWidget(m_table, 3);
    work->addWidget(m_details, 2);
    body->addLayout(work, 1);

    setTabOrder(m_controls->search_field(), m_table);
    setTabOrder(m_table, m_details->text_view());
    if (m_details->button())
        setTabOrder(m_details->text_view(), m_details->button());

    connect(m_controls, &ControlBar::filter_changed, this,
            [this] { m_table->set_filter(m_controls->filter_key(), m_controls->search_text()); });
    connect(m_table, &RecordTable::selected_row_changed, this, &RecordListPage::show_details);
    show_details();
}

bool RecordListPage::can_close()
{
    return !m_editor || m_editor->close_storing_first();
}

bool RecordListPage::store_unfinished()
{
    return !m_editor || m_editor->flush();
}

void RecordListPage::show_rows(std::vector<RecordRow> rows)
{
    m_table->set_rows(std::move(rows));
    show_details();
}

void RecordListPage::show_details()
{
    const QString key = m_table->selected_key();
    m_details->set_text(key.isEmpty() ? m_no_selection : details_for(key));
    if (m_details->button())
        m_details->button()->setEnabled(!key.isEmpty());
}

void RecordListPage::show_unavailable()
{
    m_body->hide();
}

bool RecordListPage::raise_editor()
{
    if (!m_editor)
        return false;
    m_editor->raise();
    m_editor->activateWindow();
    return true;
}

void RecordListPage::show_editor(AutosaveEditor* editor)
{
    m_editor = editor;
    connect(editor, &AutosaveEditor::editing_finished, this, [this] { refresh(); });
    editor->adjustSize();
    const QPoint corner = mapToGlobal(QPoint(80, 40));
    editor->move(std::max(0, corner.x()), std::max(0, corner.y()));
    editor->show();
    editor->raise();
    editor->activateWindow();
}
