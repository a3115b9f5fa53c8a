#pragma once

#include <functional>

// How far a long operation on this thread has come, for whoever asked to hear it: a scope on
// the worker thread installs a sink, the work reports fractions from 0 to 1, and a nested
// `ProgressSpan` maps a step's own 0..1 onto its share of the whole. Without a sink,
// reporting does nothing.
namespace progress {

using Sink = std::function<void(double fraction)>;

class Scope
{
public:
    explicit Scope(Sink sink);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Sink m_previous;
};

// While it lives, reports of this thread cover [begin, end] of the enclosing range.
class Span
{
public:
    Span(double begin, double end);
    ~Span();
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

private:
    double m_previous_begin;
    double m_previous_end;
};

void report(double fraction);

} // namespace progress
