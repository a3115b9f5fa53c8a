/*
 * A modal dialog base that builds a form column, a status line and a footer, then keeps the typed
 * values stored as an unfinished draft. Fields are ObservedText values kept by key. Each change
 * announces the saving status and reschedules a debounced saver, whose callback calls store_draft
 * only when the snapshot differs from the last stored one. Every closing path (Save for later,
 * Escape through reject, the close box) flushes first and asks before losing typing. save() saves
 * the record instead. finish() cancels the saver and sets m_finishing, after which changes,
 * callbacks and close events do nothing more.
 */
#include "widgets/autosave_editor.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>
#include <string_view>

#include "common/observed_text.h"
#include "widgets/accessibility.h"
#include "widgets/debounced_saver.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"

AutosaveEditor::AutosaveEditor(QWidget* owner, const AutosaveEditorTexts& texts)
    : QDialog(owner), m_texts(texts)
{
    // The dialog deletes itself once finish() closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(texts.window_title);
    style::set_role(this, style::role::PAGE);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    m_form = new QVBoxLayout;
    m_form->setSpacing(10);
    // A scrolling form sits in a resizable scroll area with no horizontal bar, so it scrolls only
    // vertically while the status line and footer stay below it.
    if (texts.scrolling_form) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("editorScroll"));
        scroll->setAccessibleName(texts.window_title);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget(scroll);
        style::set_role(content, style::role::PAGE);
        content->setLayout(m_form);
        m_form->setContentsMargins(0, 0, 12, 0);
        scroll->setWidget(content);
        column->addWidget(scroll, 1);
    } else {
        column->addLayout(m_form);
    }

    m_status = new QLabel(texts.first_status, this);
    m_status->setObjectName(QStringLiteral("editorStatus"));
    m_status->setWordWrap(true);
    m_status->setMaximumWidth(texts.status_wrap);
    style::style_label(m_status, 10, false, style::BODY_TEXT);
    accessibility::status_line(m_status, QStringLiteral("Save status"));
    column->addWidget(m_status);

    // m_footer is kept so add_footer_button can insert between the two buttons.
    auto* buttons = m_footer = new QHBoxLayout;
    m_later = new QPushButton(QStringLiteral("Save for later"), this);
    m_later->setObjectName(QStringLiteral("saveForLater"));
    style::style_secondary_button(m_later, 11);
    m_save = new QPushButton(style::button_text(texts.save_button), this);
    m_save->setObjectName(QStringLiteral("saveRecord"));
    style::style_accent_button(m_save, 11);
    // Return in a field must not press a button: saving is a deliberate click.
    m_later->setAutoDefault(false);
    m_save->setAutoDefault(false);
    buttons->addWidget(m_later);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    m_saver = new DebouncedSaver(
        [this] {
            // Once finishing, nothing more is stored, and the callback reports success.
            if (m_finishing)
                return true;
            const Json now = snapshot();
            // m_stored starts as the form when it was shown, so typing that is taken back stores
            // nothing.
            if (m_stored && now == *m_stored) {
                // Typed and taken back: nothing to store, and nothing left waiting.
                if (m_status->text() == m_texts.saving_status)
                    accessibility::announce(m_status, m_stored_once ? m_texts.saved_status
                                                                    : m_texts.first_status);
                return true;
            }
            try {
                store_draft(now);
                // m_stored moves only after store_draft succeeds, so a failed store is tried again
                // at the next flush or change.
                m_stored = now;
                m_stored_once = true;
            } catch (const std::exception& error) {
                accessibility::announce(m_status, QStringLiteral("Could not save: ") +
                                                      QString::fromUtf8(error.what()));
                // False only when store_draft threw, with the error on the status line; flush()
                // passes this result on.
                return false;
            }
            accessibility::announce(m_status, m_texts.saved_status);
            return true;
        },
        this);

    connect(m_later, &QPushButton::clicked, this, &AutosaveEditor::close_storing_first);
    connect(m_save, &QPushButton::clicked, this, &AutosaveEditor::save);
}

AutosaveEditor::~AutosaveEditor()
{
    // Nothing may store through a half-destroyed subclass.
    m_saver->cancel();
}

void AutosaveEditor::watch(ObservedText* value)
{
    connect(value, &ObservedText::changed, this, &AutosaveEditor::changed);
}

ObservedText* AutosaveEditor::field(const char* key, const QString& start)
{
    // Keys are compared by content, not by pointer. A second call with the same key returns the
    // same value and ignores `start`.
    for (const auto& [name, value] : m_fields)
        if (std::string_view(name) == key)
            return value;
    auto* value = new ObservedText(start, this);
    m_fields.emplace_back(key, value);
    watch(value);
    return value;
}

Json AutosaveEditor::snapshot() const
{
    Json values = Json::object();
    for (const auto& [name, value] : m_fields)
        values[name] = value->value().toStdString();
    return values;
}

void AutosaveEditor::changed()
{
    // m_loading counts live Loading guards; changes made while the editor fills itself are not
    // typing.
    if (m_loading != 0 || m_finishing)
        return;
    if (!m_texts.saving_status.isEmpty())
        accessibility::announce(m_status, m_texts.saving_status);
    m_saver->schedule();
}

bool AutosaveEditor::flush()
{
    return m_saver->flush();
}

bool AutosaveEditor::close_storing_first()
{
    if (m_finishing)
        return true;
    // Storing failed and the user declined, so the dialog stays open and false tells the caller it
    // did not close.
    if (!flush() && !boxes::ask_yes_no(this, windowTitle(), CLOSE_QUESTION))
        return false;
    finish();
    return true;
}

bool AutosaveEditor::save()
{
    if (!ready_to_save())
        return false;
    const Json values = snapshot();
    // A throw from save_record is shown in a box titled check_title and the dialog stays open.
    if (!boxes::report_errors(this, m_texts.check_title, [&] { save_record(values); }))
        return false;
    // The pending autosave is cancelled so no draft is stored after the record.
    m_saver->cancel();
    Q_EMIT record_saved();
    finish();
    return true;
}

QPushButton* AutosaveEditor::add_footer_button(const QString& text, const QString& object_name,
                                               const char* role)
{
    auto* button = new QPushButton(style::button_text(text), this);
    button->setObjectName(object_name);
    style::style_secondary_button(button, 11);
    style::set_role(button, role);
    button->setAutoDefault(false);
    // Index 1 is just after "Save for later", before the stretch. Each new button lands there, so
    // later buttons appear left of earlier ones, and the tab order matches.
    m_footer->insertWidget(1, button);
    setTabOrder(m_later, button);
    return button;
}

void AutosaveEditor::close_without_storing()
{
    finish();
}

QString AutosaveEditor::status() const
{
    return m_status->text();
}

void AutosaveEditor::finish()
{
    m_saver->cancel();
    // The flag is set before the signal and close(), so closeEvent accepts without asking and
    // changes during the close are ignored.
    m_finishing = true;
    Q_EMIT editing_finished();
    close();
}

void AutosaveEditor::reject()
{
    // Escape takes the storing close path instead of QDialog's plain rejection.
    close_storing_first();
}

void AutosaveEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show records the starting form; later shows keep what was last stored.
    if (!m_stored)
        m_stored = snapshot();
}

void AutosaveEditor::closeEvent(QCloseEvent* event)
{
    // Qt drops a close() made while this one is under way, so the close box lets this very
    // close go on once storing worked or the user agreed.
    event->setAccepted(m_finishing || close_storing_first());
}
