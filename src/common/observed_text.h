#pragma once

#include <QObject>
#include <QString>

// A text value that forms keep between rebuilds of their widgets. Every write notifies the
// observers, also one that leaves the text as it was, so an autosave can hang on `changed`.
class ObservedText : public QObject
{
    Q_OBJECT
public:
    explicit ObservedText(const QString& initial = {}, QObject* parent = nullptr);

    const QString& value() const { return m_value; }
    void set(const QString& text);

Q_SIGNALS:
    void changed(const QString& text);

private:
    QString m_value;
};
