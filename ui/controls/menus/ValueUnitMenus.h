#pragma once
// The menus of the value editors' companions: the offset's sign, the prefix of the offset
// and of the reference value, and the data store's rate and time units. They write the
// data map directly.
#include "ui/controls/menus/StateListMenu.h"

class COffset1SignMenu : public CStrSelMenu
{
public:
    void Apply(int reason) override;
    int OnCreate(LPCREATESTRUCT cs) override;
};

// Eight prefixed labels (p to G) of the channel's unit, or one unprefixed label for a
// unit that takes no prefix.
class CPrefixUnitsMenu : public CStateListMenu
{
public:
    // Prefix letter p of "fpnµm kMGT" and the unit's short name.
    static CString Label(int prefix, int unit);

    // An accepted choice of prefix 1 to 8 is applied; anything else changes nothing.
    void Apply(int reason) final;
    int OnCreate(LPCREATESTRUCT cs) override;

protected:
    virtual int Channel() const = 0;
    virtual int PrefixIndex() const = 0;
    virtual void ApplyPrefix(int ch, int prefix, BOOL prefixable) = 0;

private:
    void Rebuild() override;
    void ForgetState() override { m_cachedUnits = -1; }

    int m_cachedUnits = -1;
};

class COffset1UnitsMenu : public CPrefixUnitsMenu
{
protected:
    int Channel() const override;
    int PrefixIndex() const override;
    void ApplyPrefix(int ch, int prefix, BOOL prefixable) override;
};

// Channel B when the channel parameter is 1, else channel A.
class CRefValUnitsMenu : public CPrefixUnitsMenu
{
protected:
    int Channel() const override;
    int PrefixIndex() const override;
    void ApplyPrefix(int ch, int prefix, BOOL prefixable) override;
};

// "ms", "sec", "min", "hr": the number shown stays, the stored quantity follows the unit.
class CStoreUnitsMenu : public CStrSelMenu
{
public:
    void SetValue(BOOL bForce) override;
    int OnCreate(LPCREATESTRUCT cs) override;

protected:
    virtual unsigned int UnitsIndex(int ch) const = 0;
};

class CRateUnitsMenu : public CStoreUnitsMenu
{
public:
    // Keeps the interval's number in the new unit, within 1 to the largest interval.
    void Apply(int reason) override;

protected:
    unsigned int UnitsIndex(int ch) const override;
};

class CTimeUnitsMenu : public CStoreUnitsMenu
{
public:
    // Keeps the store's time in the new unit, the size within 1 to the store's capacity.
    void Apply(int reason) override;

protected:
    unsigned int UnitsIndex(int ch) const override;
};
