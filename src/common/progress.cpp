/*
 * Keeps a per-thread sink and output range, initially [0, 1]; Scope and Span swap them in and
 * restore them on destruction, so they must nest.
 */
#include "common/progress.h"

#include <algorithm>

namespace {

thread_local progress::Sink t_sink;
thread_local double t_begin = 0;
thread_local double t_end = 1;

} // namespace

namespace progress {

Scope::Scope(Sink sink) : m_previous(std::move(t_sink))
{
    t_sink = std::move(sink);
}

Scope::~Scope()
{
    t_sink = std::move(m_previous);
}

// Enclosing [0.2, 0.6] with Span(0.5, 1) gives [0.4, 0.6]; report(0.5) then sends 0.5.
Span::Span(double begin, double end) : m_previous_begin(t_begin), m_previous_end(t_end)
{
    const double width = t_end - t_begin;
    t_begin = m_previous_begin + width * begin;
    t_end = m_previous_begin + width * end;
}

Span::~Span()
{
    t_begin = m_previous_begin;
    t_end = m_previous_end;
}

void report(double fraction)
{
    if (t_sink)
        t_sink(t_begin + (t_end - t_begin) * std::clamp(fraction, 0.0, 1.0));
}

} // namespace progress
