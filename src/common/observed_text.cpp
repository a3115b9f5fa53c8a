/*
 * Keeps the text and emits changed after every set, same text included.
 */
#include "common/observed_text.h"

ObservedText::ObservedText(const QString& initial, QObject* parent)
    : QObject(parent), m_value(initial)
{}

void ObservedText::set(const QString& text)
{
    m_value = text;
    Q_EMIT changed(m_value);
}
