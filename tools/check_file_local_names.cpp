// Reports a private helper name (declared in an unnamed namespace, or static at file scope)
// that two source files of one program share. The programs compile their files in batches,
// where two such helpers clash as soon as the batches move; they need names of their own.
// Arguments: one per program, its .cpp files separated by commas. Exit status 1 on a clash.

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

// The text with comments, string and character literals and preprocessor lines blanked out, so
// only code is left to count braces in.
QString code_only(const QString& text)
{
    QString out = text;
    enum { code, line_comment, block_comment, string, character, raw_string } state = code;
    QString raw_end;
    bool line_start = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case code:
            if (line_start && c == u'#') {
                // A preprocessor line, with its continuations.
                while (i < out.size() && !(out[i] == u'\n' && out[i - 1] != u'\\'))
                    out[i++] = u' ';
                line_start = true;
                continue;
            }
            if (c == u'/' && next == u'/') {
                state = line_comment;
            } else if (c == u'/' && next == u'*') {
                state = block_comment;
            } else if (c == u'R' && next == u'"') {
                const qsizetype open = out.indexOf(u'(', i);
                raw_end = u')' + out.mid(i + 2, open - i - 2) + u'"';
                state = raw_string;
            } else if (c == u'"') {
                state = string;
                continue;
            } else if (c == u'\'' && !(i > 0 && out[i - 1].isLetterOrNumber())) {
                state = character;
                continue;
            }
            break;
        case line_comment:
            if (c == u'\n')
                state = code;
            break;
        case block_comment:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = code;
                continue;
            }
            break;
        case string:
        case character:
            if (c == u'\\') {
                out[i] = out[i + 1] = u' ';
                ++i;
                continue;
            }
            if (c == (state == string ? u'"' : u'\'')) {
                state = code;
                continue;
            }
            break;
        case raw_string:
            if (out.mid(i, raw_end.size()) == raw_end) {
                for (qsizetype k = 0; k < raw_end.size(); ++k)
                    out[i + k] = u' ';
                i += raw_end.size() - 1;
                state = code;
                continue;
            }
            break;
        }
        if (c == u'\n')
            line_start = true;
        else if (!c.isSpace())
            line_start = false;
        if (state != code && c != u'\n')
            out[i] = u' ';
    }
    return out;
}

// The name a declaration at namespace level introduces, from its text up to the first "{",
// "=" or ";"; nothing for what introduces no name of its own.
QString declared_name(QString statement)
{
    static const QRegularExpression template_head(QStringLiteral("^template\\s*<[^{;]*?>\\s*"));
    static const QRegularExpression type(
        QStringLiteral("^(?:class|struct|union|enum(?:\\s+class)?)\\s+(\\w+)"));
    static const QRegularExpression alias(QStringLiteral("^using\\s+(\\w+)\\s*$"));
    static const QRegularExpression function(QStringLiteral("([\\w:~]+)\\s*\\($"));
    static const QRegularExpression variable(QStringLiteral("(\\w+)\\s*(?:\\[[^\\]]*\\]\\s*)*$"));
    statement = statement.simplified().remove(template_head);
    if (statement.isEmpty() || statement.startsWith(u"namespace") ||
        statement.startsWith(u"extern") || statement.startsWith(u"static_assert") ||
        (statement.startsWith(u"using") && statement.section(u'=', 0, 0).contains(u':')))
        return {};
    if (const auto m = type.match(statement); m.hasMatch())
        return m.captured(1);
    if (const auto m = alias.match(statement.section(u'=', 0, 0).trimmed()); m.hasMatch())
        return m.captured(1);
    if (statement.startsWith(u"using"))
        return {};
    // A function: the word before its parameter list.
    if (const qsizetype paren = statement.indexOf(u'('); paren >= 0) {
        const auto m = function.match(statement.left(paren + 1));
        // A member defined outside its class names nothing new; a word alone before its
        // parentheses is a macro's use (TEST_F), not a function.
        return m.hasMatch() && m.capturedStart(1) > 0 && !m.captured(1).contains(u':') &&
                       !m.captured(1).startsWith(u"operator")
                   ? m.captured(1)
                   : QString();
    }
    const auto m = variable.match(statement.section(u'=', 0, 0).trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

// The names a file keeps to itself: declared in an unnamed namespace, or static at file scope.
QStringList private_names(const QString& text)
{
    enum Scope { unnamed, named, other };
    QList<Scope> scopes;
    QStringList names;
    QString statement;
    bool named_already = false;
    int parens = 0;
    const auto private_level = [&] {
        return (scopes.isEmpty() || scopes.back() != other) && parens == 0;
    };
    const auto name_it = [&] {
        if (named_already)
            return;
        named_already = true;
        const bool in_unnamed = !scopes.isEmpty() && scopes.back() == unnamed;
        const QString trimmed = statement.trimmed();
        if (!in_unnamed && !trimmed.startsWith(u"static "))
            return;
        QString declaration = trimmed;
        if (declaration.startsWith(u"static "))
            declaration = declaration.mid(7);
        if (const QString name = declared_name(declaration); !name.isEmpty())
            names << name;
    };
    const auto end_statement = [&] {
        statement.clear();
        named_already = false;
    };
    for (const QChar c : code_only(text)) {
        if (c == u'(' || c == u')') {
            if (private_level() || (c == u')' && parens == 1))
                statement += c;
            parens += c == u'(' ? 1 : -1;
            continue;
        } else if (c == u'{') {
            if (private_level()) {
                static const QRegularExpression anonymous(
                    QStringLiteral("(?:^|\\s)namespace\\s*$"));
                static const QRegularExpression space(
                    QStringLiteral("(?:^|\\s)namespace\\s+[\\w:]+\\s*$"));
                const QString simplified = statement.simplified();
                if (anonymous.match(simplified).hasMatch()) {
                    scopes << unnamed;
                    end_statement();
                    continue;
                }
                if (space.match(simplified).hasMatch() || simplified == u"extern \"\"") {
                    scopes << named;
                    end_statement();
                    continue;
                }
                name_it();
            }
            scopes << other;
            continue;
        } else if (c == u'}') {
            if (!scopes.isEmpty()) {
                const Scope closed = scopes.takeLast();
                if (closed != other || private_level())
                    end_statement();
            }
            continue;
        } else if (private_level() && (c == u'=' || c == u';')) {
            name_it();
            if (c == u';')
                end_statement();
            continue;
        }
        if (private_level())
            statement += c;
    }
    names.removeDuplicates();
    return names;
}

} // namespace

int main(int argc, char* argv[])
{
    bool clash = false;
    for (int group = 1; group < argc; ++group) {
        QMap<QString, QStringList> files_of;
        for (const QString& path :
             QString::fromLocal8Bit(argv[group]).split(u',', Qt::SkipEmptyParts)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 2;
            }
            for (const QString& name : private_names(QString::fromUtf8(file.readAll())))
                files_of[name] << path;
        }
        for (auto it = files_of.cbegin(); it != files_of.cend(); ++it) {
            if (it.value().size() < 2)
                continue;
            clash = true;
            std::printf("%s is private to more than one file of one program: %s\n",
                        qPrintable(it.key()), qPrintable(it.value().join(QStringLiteral(", "))));
        }
    }
    return clash ? 1 : 0;
}
