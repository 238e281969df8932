#pragma once
// A source of 16-bit sample values for a waveform picture: the smallest or largest value over a range of
// source positions (frames, or points for the import-progress source), its length and its rate.
class BaseDataProvider
{
public:
    virtual ~BaseDataProvider() = default;
    // Range from (included) to (excluded); scaledPoints is the caller's scaled point count.
    virtual int getMinValueFromRange(int from, int to, int scaledPoints) = 0;
    virtual int getMaxValueFromRange(int from, int to, int scaledPoints) = 0;
    virtual int getLength() = 0;
    virtual float getFrequency() = 0;
};
