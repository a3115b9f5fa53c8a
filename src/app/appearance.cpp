#include "app/appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QTreeView>
#include <QWidget>

#include "common/text.h"
#include "widgets/style.h"

namespace {

QString preference_text(const Json& preferences, const char* key)
{
    return preferences.is_object() ? text_field(preferences, key) : QString();
}

} // namespace

QString theme_accent(const QString& theme)
{
    for (const auto& entry : ACCENTS) {
        if (theme == QLatin1String(entry.theme))
            return QString::fromLatin1(entry.accent);
    }
    return QString::fromLatin1(style::ACCENT);
}

double text_size_factor(const QString& font_size)
{
    if (font_size == u"Large")
        return 1.15;
    if (font_size == u"Extra Large")
        return 1.3;
    return 1.0;
}

Appearance::Appearance(const QString& accent, double text_factor, QObject* parent)
    : QObject(parent), m_accent(accent),
      m_recolour(accent.compare(QLatin1String(style::ACCENT), Qt::CaseInsensitive) != 0),
      m_previous_scale(style::text_scale()),
      m_previous_app_points(QApplication::font().pointSizeF()),
      // The exact colour only: a longer hex value (with alpha) is a different colour.
      m_default_accent(QStringLiteral("%1(?![0-9a-f])").arg(QLatin1String(style::ACCENT)),
                       QRegularExpression::CaseInsensitiveOption)
{
    style::set_text_scale(text_factor);
    if (text_factor != 1.0 && m_previous_app_points > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(m_previous_app_points * text_factor);
        QApplication::setFont(font);
    }
    if (m_recolour && qApp->styleSheet().contains(m_default_accent))
        qApp->setStyleSheet(qApp->styleSheet().replace(m_default_accent, m_accent));
    qApp->installEventFilter(this);
}

Appearance::~Appearance()
{
    qApp->removeEventFilter(this);
    style::set_text_scale(m_previous_scale);
    if (m_previous_app_points > 0 && QApplication::font().pointSizeF() != m_previous_app_points) {
        QFont font = QApplication::font();
        font.setPointSizeF(m_previous_app_points);
        QApplication::setFont(font);
    }
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if ((type == QEvent::Polish || type == QEvent::Show) && watched->isWidgetType())
        apply(static_cast<QWidget*>(watched));
    return false;
}

void Appearance::apply(QWidget* widget) const
{
    if (m_recolour) {
        const QString sheet = widget->styleSheet();
        if (!sheet.isEmpty() && sheet.contains(m_default_accent))
            widget->setStyleSheet(QString(sheet).replace(m_default_accent, m_accent));

        // Only a palette the widget set itself; inherited ones follow their parent.
        if (widget->testAttribute(Qt::WA_SetPalette)) {
            const QColor from(QLatin1String(style::ACCENT));
            const QColor to(m_accent);
            QPalette palette = widget->palette();
            bool changed = false;
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
                    if (palette.color(group, role) == from) {
                        palette.setColor(group, role, to);
                        changed = true;
                    }
                }
            }
            if (changed)
                widget->setPalette(palette);
        }
    }

    if (auto* tree = qobject_cast<QTreeView*>(widget)) {
        // Rows sized for the text; added once, after whatever the tree's own style says.
        const QString rule =
            QStringLiteral("\nQTreeView::item { height: %1px; }").arg(style::tree_row_height());
        if (!tree->styleSheet().contains(rule))
            tree->setStyleSheet(tree->styleSheet() + rule);
    }
}

Appearance* install_appearance(QWidget* main_window, const Json& preferences)
{
    return new Appearance(theme_accent(preference_text(preferences, "theme")),
                          text_size_factor(preference_text(preferences, "font_size")), main_window);
}
