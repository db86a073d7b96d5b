#pragma once
// Soft keys that keep their label, highlight or enabled state in step with the data map
// on every display update (current channel).
#include "ui/controls/SoftKey.h"

#include "datamap/DataTypes.h"

class CDataStore;
template <class T> class CElementObject;

// Highlighted while the channel's filter state is the key's.
class CFilterStateKey : public CSoftKey
{
public:
    CFilterStateKey(int controlId, int filterState)
        : CSoftKey(controlId), m_filterState(filterState)
    {
    }
    void SetValue(BOOL bForce) override;

private:
    int m_filterState;
};

class CDigFiltKey : public CFilterStateKey
{
public:
    explicit CDigFiltKey(int controlId) : CFilterStateKey(controlId, 2) {}
};
class CAnalFiltKey : public CFilterStateKey
{
public:
    explicit CAnalFiltKey(int controlId) : CFilterStateKey(controlId, 1) {}
};
class CAnPlusDigKey : public CFilterStateKey
{
public:
    explicit CAnPlusDigKey(int controlId) : CFilterStateKey(controlId, 3) {}
};

class CRangeModeKey : public CSoftKey
{
public:
    using CSoftKey::CSoftKey;
    void SetValue(BOOL bForce) override;

private:
    int m_rangeMode = 0;
};

// Enabled exactly when a fill-once store is full.
class CSaveBufferKey : public CSoftKey
{
public:
    using CSoftKey::CSoftKey;
    void SetValue(BOOL bForce) override;

private:
    CDataStore* m_store = nullptr;
};

class CSoftTriggerKey : public CSoftKey
{
public:
    using CSoftKey::CSoftKey;
    void SetValue(BOOL bForce) override;

private:
    CElementObject<enumTriggerState>* m_state = nullptr;
    CElementObject<enumTriggerStart>* m_start = nullptr;
    CElementObject<enumTriggerStop>* m_stop = nullptr;
    int m_lastState = -1, m_lastStart = -1, m_lastStop = -1;
};

class CDoNothingKey : public CSoftKey
{
public:
    using CSoftKey::CSoftKey;
    void SetValue(BOOL bForce) override;
};

// "Hold" while the store records, else "Run"; enabled while it is continuous.
class CDSEnStateKey : public CSoftKey
{
public:
    using CSoftKey::CSoftKey;
    void SetValue(BOOL bForce) override;

private:
    int m_recording = 1;
    int m_continuous = 1;
};

// "Stop Stats" while the store is partly filled, else "Start Stats".
class CStatsKey : public CSoftKey
{
public:
    using CSoftKey::CSoftKey;
    void SetValue(BOOL bForce) override;

private:
    BOOL m_partly = FALSE;
};
