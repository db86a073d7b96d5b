#pragma once
// Value types of the data map's enumerated elements. Each is stored as a 4-byte
// integer; the enumerators name the values the instrument uses, and an element may
// hold any other value that a caller writes.
#include <cstdint>

enum enumModes : std::int32_t
{
    MODE_NONE = 0, // no detector head fitted
    MODE_CW_CONTINUOUS = 1,
    MODE_CW_SINGLE = 2,
    MODE_CW_INTEGRATE = 3,
    MODE_PKPK_CONTINUOUS = 4,
    MODE_PKPK_SINGLE = 5,
    MODE_PULSE_CONTINUOUS = 6,
    MODE_PULSE_SINGLE = 7,
    MODE_RMS = 8,
};

// The detector type of a channel: the family of the fitted head.
enum enumDetectorType : std::int32_t
{
    DETECTOR_NONE = 0,
    DETECTOR_PHOTODIODE = 1,
    DETECTOR_THERMOPILE = 2,
    DETECTOR_PYROELECTRIC = 3,
    DETECTOR_FAMILY_4 = 4, // families 4 and 5 drive the amplifier negative
    DETECTOR_FAMILY_5 = 5,
};

enum enumUnitType : std::int32_t
{
    UNITS_AMPS = 0,
    UNITS_VOLTS = 1,
    UNITS_WATTS = 2,
    UNITS_WATTS_CM2 = 3,
    UNITS_JOULES = 4,
    UNITS_JOULES_CM2 = 5,
    UNITS_DBM = 6,
    UNITS_LUX = 7,
    UNITS_HERTZ = 8,
    UNITS_DB = 9,
    UNITS_PERCENT = 10,
    UNITS_SUN = 11,
};
constexpr int kUnitTypeCount = 12;

enum enumRangeMode : std::int32_t
{
    RANGEMODE_MANUAL = 0,
    RANGEMODE_AUTO = 1,
};

enum T_I2C_AMP_MODE : std::int32_t
{
    I2C_AMP_CURRENT = 0,
    I2C_AMP_VOLTAGE = 1,
};

enum T_I2C_ANALOG_FILTER : std::int32_t
{
    I2C_FILTER_NONE = 0,
    I2C_FILTER_250KHZ = 1,
    I2C_FILTER_12_5KHZ = 2,
    I2C_FILTER_1KHZ = 3,
    I2C_FILTER_5HZ = 4,
};

// Analog output setting 0 to 3.
enum T_I2C_ANALOG_OUTPUT : std::int32_t
{
    I2C_ANALOG_OUTPUT_0 = 0,
    I2C_ANALOG_OUTPUT_1 = 1,
    I2C_ANALOG_OUTPUT_2 = 2,
    I2C_ANALOG_OUTPUT_3 = 3,
};

// Analog output impedance setting 0 to 2.
enum T_I2C_ANALOG_IMP : std::int32_t
{
    I2C_ANALOG_IMP_0 = 0,
    I2C_ANALOG_IMP_1 = 1,
    I2C_ANALOG_IMP_2 = 2,
};

enum enumTriggerEdge : std::int32_t
{
    TRIGGER_EDGE_FALLING = 0,
    TRIGGER_EDGE_RISING = 1,
};

enum enumTriggerStart : std::int32_t
{
    TRIGGER_START_NONE = 0,
    TRIGGER_START_TRIG_IN = 1,
    TRIGGER_START_SOFT_KEY = 2,
    TRIGGER_START_COMMAND = 3,
};

// 0 to 6; the first four share the start condition's labels.
enum enumTriggerStop : std::int32_t
{
    TRIGGER_STOP_NONE = 0,
    TRIGGER_STOP_TRIG_IN = 1,
    TRIGGER_STOP_SOFT_KEY = 2,
    TRIGGER_STOP_COMMAND = 3,
    TRIGGER_STOP_ENERGY = 4, // the integrated energy passes a threshold
    TRIGGER_STOP_TIME = 5,   // after a count of passes
    TRIGGER_STOP_6 = 6,
};

// 0 armed, 1 triggered; values up to 3 are accepted.
enum enumTriggerState : std::int32_t
{
    TRIGGER_STATE_ARMED = 0,
    TRIGGER_STATE_TRIGGERED = 1,
    TRIGGER_STATE_2 = 2,
    TRIGGER_STATE_3 = 3,
};

enum enumStatType : std::int32_t
{
    STAT_A_MINUS_B = 0,
    STAT_MIN = 1,
    STAT_MAX = 2,
    STAT_RANGE = 3,
    STAT_AVG = 4,
};

enum eChannel : std::int32_t
{
    CHANNEL_A = 0,
    CHANNEL_B = 1,
};

enum enumMathSource : std::int32_t
{
    MATH_SRC_CH_A = 0,
    MATH_SRC_CH_B = 1,
    MATH_SRC_REF_A = 2,
    MATH_SRC_REF_B = 3,
};

enum enumMathOperator : std::int32_t
{
    MATH_OP_PLUS = 0,
    MATH_OP_MINUS = 1,
    MATH_OP_DIV_PERCENT = 2,
    MATH_OP_DIV_DB = 3,
    MATH_OP_DIV_REL = 4,
};

enum T_PWR_MGMT_STATE : std::int32_t
{
    PWR_MGMT_OFF = 0,
    PWR_MGMT_DIMMED = 1,
    PWR_MGMT_ON = 2,
    PWR_MGMT_ASLEEP = 3,
};

enum enumMeasFreq : std::int32_t
{
    MEAS_FREQ_DEFAULT = 6,
};
