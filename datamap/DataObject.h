#pragma once
// Base of every data-map element: lets an element be held without knowing its value
// type and be tested with a dynamic cast.
class CDataObject
{
public:
    CDataObject() = default;
    CDataObject(const CDataObject&) = delete;
    CDataObject& operator=(const CDataObject&) = delete;
    virtual ~CDataObject() = default;
};
