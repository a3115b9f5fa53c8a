#pragma once

#include <QString>

#include <vector>

// One help topic: what it is called, a line about it, its text (paragraphs separated by blank
// lines) and the section its button opens (empty: no button).
struct HelpTopic
{
    QString title;
    QString subtitle;
    QString body;
    QString destination;
};

// The topics in the order they are listed.
const std::vector<HelpTopic>& help_topics();

// Positions of the topics whose title, subtitle and text hold the search (trimmed, in any
// case); every topic for an empty search.
std::vector<size_t> matching_topics(const QString& search);

// Where users write for help. TILLBROOK_SUPPORT_EMAIL replaces the address.
QString support_address();
