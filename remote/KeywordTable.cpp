#include "remote/KeywordTable.h"

#include "remote/commands/MeasurementCommands.h"
#include "remote/commands/SystemCommands.h"

#include <iterator>

namespace
{
// clang-format off
const CommandClassEntry kCommands[] = {
    // root
    {L"CStarCAL", &MakeCommand<CStarCAL>, {L"*CAL"}},
    {L"CStarIDN", &MakeCommand<CStarIDN>, {L"*IDN"}},
    {L"CStarRCL", &MakeCommand<CStarRCL>, {L"*RCL"}},
    {L"CStarRST", &MakeCommand<CStarRST>, {L"*RST"}},
    {L"CStarSAV", &MakeCommand<CStarSAV>, {L"*SAV"}},
    {L"CStarSTB", &MakeCommand<CStarSTB>, {L"*STB"}},
    {L"CAddress", &MakeCommand<CAddress>, {L"ADDR", L"ADDRESS"}},
    {L"CBeep", &MakeCommand<CBeep>, {L"BEEP"}},
    {L"CBuild", &MakeCommand<CBuild>, {L"BUILD"}},
    {L"CDelay", &MakeCommand<CDelay>, {L"DELAY"}},
    {L"CEcho", &MakeCommand<CEcho>, {L"ECHO"}},
    {L"CEquipment", &MakeCommand<CEquipment>, {L"EQUIP", L"EQUIPMENT"}},
    {L"CErrors", &MakeCommand<CErrors>, {L"ERR", L"ERRORS"}},
    {L"CErrorstring", &MakeCommand<CErrorstring>, {L"ERRSTR"}},
    {L"CSystemConfig", &MakeCommand<CSystemConfig>, {L"HWCONFIG"}},
    {L"CMemStats", &MakeCommand<CMemStats>, {L"MEMSTAT"}},
    {L"CEsc", &MakeCommand<CEsc>, {L"ESC", L"ESCAPE"}},
    {L"CLocal", &MakeCommand<CLocal>, {L"LOCAL"}},
    {L"DirCmd", nullptr, {L"DIR"}},
    {L"AppChecksumCmd", nullptr, {L"APPCS"}},
    // DISP
    {L"CBright", &MakeCommand<CBright>, {L"DISP:BRIGHT"}},
    {L"CDispChan", &MakeCommand<CDispChan>, {L"DISP:CHAN", L"DISP:CHANNEL"}},
    {L"CDispRemErr", &MakeCommand<CDispRemErr>, {L"DISP:REMERR"}},
    {L"CDispScreen", &MakeCommand<CDispScreen>, {L"DISP:SCR", L"DISP:SCREEN"}},
    // PM
    {L"CAtt", &MakeCommand<CAtt>, {L"PM:ATT", L"PM:ATTENUATOR"}},
    {L"CAttsn", &MakeCommand<CAttsn>, {L"PM:ATTSN"}},
    {L"CAutoRange", &MakeCommand<CAutoRange>, {L"PM:AUTO", L"PM:AUTORANGE"}},
    {L"CCalDate", &MakeCommand<CCalDate>, {L"PM:CALDATE"}},
    {L"CCalTemp", &MakeCommand<CCalTemp>, {L"PM:CALTEMP"}},
    {L"CChannel", &MakeCommand<CChannel>, {L"PM:CHAN", L"PM:CHANNEL"}},
    {L"CCond", &MakeCommand<CCond>, {L"PM:COND"}},
    {L"CModel", &MakeCommand<CModel>, {L"PM:DETMODEL"}},
    {L"CSerialNum", &MakeCommand<CSerialNum>, {L"PM:DETSN"}},
    {L"CDetSize", &MakeCommand<CDetSize>, {L"PM:DETSIZE"}},
    {L"CSpotSize", &MakeCommand<CSpotSize>, {L"PM:SPOTSIZE"}},
    {L"CSatLevel", &MakeCommand<CSatLevel>, {L"PM:SATLEVEL"}},
    {L"CFilter", &MakeCommand<CFilter>, {L"PM:FILT", L"PM:FILTER"}},
    {L"CFreq", &MakeCommand<CFreq>, {L"PM:FREQ", L"PM:FREQUENCY"}},
    {L"CAnalFilt", nullptr, {L"PM:ANLGFILT", L"PM:ANALOGFILTER"}},
    {L"CDigFilt", nullptr, {L"PM:DIGFILT", L"PM:DIGITALFILTER"}},
    {L"CLambda", &MakeCommand<CLambda>, {L"PM:L", L"PM:LAMBDA"}},
    {L"CMode", &MakeCommand<CMode>, {L"PM:MODE"}},
    {L"CPower", &MakeCommand<CPower>, {L"PM:P", L"PM:POWER"}},
    {L"CStreamPower", nullptr, {L"PM:STREAM"}},
    {L"CLMC", &MakeCommand<CLMC>, {L"PM:LMC"}},
    {L"CPowerWithStatus", &MakeCommand<CPowerWithStatus>, {L"PM:PWS"}},
    {L"CRange", &MakeCommand<CRange>, {L"PM:RAN", L"PM:RANGE"}},
    {L"CResponsivity", &MakeCommand<CResponsivity>, {L"PM:RESP", L"PM:RESPONSIVITY"}},
    {L"CRun", &MakeCommand<CRun>, {L"PM:RUN"}},
    {L"CDetTemp", nullptr, {L"PM:T", L"PM:TEMP"}},
    {L"CDetectorPower", &MakeCommand<CDetectorPower>, {L"PM:DP", L"PM:DPOWER"}},
    {L"CCorrectionParams", &MakeCommand<CCorrectionParams>, {L"PM:CORR"}},
    {L"CTempPoll", &MakeCommand<CTempPoll>, {L"PM:TEMPPOLL"}},
    {L"AppVersion", nullptr, {L"PM:VERSION", L"VF"}},
    {L"CZero", &MakeCommand<CZero>, {L"PM:ZERO"}},
    {L"CZerostore", &MakeCommand<CZerostore>, {L"PM:ZEROSTO", L"PM:ZEROSTORE"}},
    {L"CZerovalue", &MakeCommand<CZerovalue>, {L"PM:ZEROVAL", L"PM:ZEROVALUE"}},
    {L"CUnits", &MakeCommand<CUnits>, {L"PM:UNIT", L"PM:UNITS"}},
    // PM:DS
    {L"CBuffer", nullptr, {L"PM:DS:BUF", L"PM:DS:BUFFER"}},
    {L"CBufferClear", nullptr, {L"PM:DS:CL", L"PM:DS:CLEAR"}},
    {L"CBufferCount", nullptr, {L"PM:DS:C", L"PM:DS:COUNT"}},
    {L"CBufferEnable", nullptr, {L"PM:DS:EN", L"PM:DS:ENABLE"}},
    {L"CBufferInterval", nullptr, {L"PM:DS:INT", L"PM:DS:INTERVAL"}},
    {L"CBufferSave", nullptr, {L"PM:DS:SAVEBUFFER", L"PM:DS:BUFFERSAVE"}},
    {L"CBufferSize", nullptr, {L"PM:DS:SIZE"}},
    {L"CBufferStart", nullptr, {L"PM:DS:START"}},
    {L"CBufferStop", nullptr, {L"PM:DS:STOP"}},
    {L"CBufferGet", nullptr, {L"PM:DS:GET"}},
    {L"CBufferUnits", nullptr, {L"PM:DS:UNIT", L"PM:DS:UNITS"}},
    // PM:ANLG and PM:ANALOG
    {L"CAnalogOut", nullptr, {L"PM:ANLG:OUT", L"PM:ANALOG:OUT"}},
    {L"CAnalogImpedance", nullptr, {L"PM:ANLG:IMP", L"PM:ANALOG:IMP"}},
    // PM:MAX, PM:MIN
    {L"CLambdaMax", &MakeCommand<CLambdaMax>, {L"PM:MAX:L", L"PM:MAX:LAMBDA"}},
    {L"CPowerMax", &MakeCommand<CPowerMax>, {L"PM:MAX:P", L"PM:MAX:POWER"}},
    {L"CRangeMax", &MakeCommand<CRangeMax>, {L"PM:MAX:RAN", L"PM:MAX:RANGE"}},
    {L"CLambdaMin", &MakeCommand<CLambdaMin>, {L"PM:MIN:L", L"PM:MIN:LAMBDA"}},
    {L"CPowerMin", &MakeCommand<CPowerMin>, {L"PM:MIN:P", L"PM:MIN:POWER"}},
    // PM:REF
    {L"CRefValue", nullptr, {L"PM:REF:VAL", L"PM:REF:VALUE"}},
    {L"CRefStore", nullptr, {L"PM:REF:STO", L"PM:REF:STORE"}},
    // PM:RMS
    {L"CRMSCutoffFreq", nullptr, {L"PM:RMS:FREQ", L"PM:RMS:FREQUENCY"}},
    {L"CRMSWindowSize", nullptr, {L"PM:RMS:TIME"}},
    // PM:TRIG
    {L"CTrigExt", nullptr, {L"PM:TRIG:EXT", L"PM:TRIG:EXTERNAL"}},
    {L"CTrigEdge", nullptr, {L"PM:TRIG:EDGE"}},
    {L"CTrigStart", nullptr, {L"PM:TRIG:START"}},
    {L"CTrigStop", nullptr, {L"PM:TRIG:STOP"}},
    {L"CTrigState", nullptr, {L"PM:TRIG:STATE"}},
    {L"CTrigStopValue", nullptr, {L"PM:TRIG:VALUE"}},
    {L"CTrigStopTime", nullptr, {L"PM:TRIG:TIME"}},
    {L"CTrigHoldoff", nullptr, {L"PM:TRIG:HOLD", L"PM:TRIG:HOLDOFF"}},
    // PM:STAT
    {L"CStatsMax", nullptr, {L"PM:STAT:MAX"}},
    {L"CStatsMin", nullptr, {L"PM:STAT:MIN"}},
    {L"CStatsMean", nullptr, {L"PM:STAT:MEAN"}},
    {L"CStatsMaxMin", nullptr, {L"PM:STAT:MAXMIN"}},
    {L"CStatsClear", nullptr, {L"PM:STAT:CLEAR"}},
    {L"CStatsTypeSelection", nullptr, {L"PM:STAT:TYPE"}},
    {L"CStatsSDev", nullptr, {L"PM:STAT:SDEV", L"PM:STAT:SDEVIATION"}},
    // PM:CAL
    {L"CABdCalData", nullptr, {L"PM:CAL:RAM_READ"}},
    {L"AnalogCardEEpromRead", nullptr, {L"PM:CAL:EE_READ"}},
    {L"CABdCalWriteAllAnalogEeprom", nullptr, {L"PM:CAL:WR_ALL_AM_EE"}},
    {L"CABdPartNum", nullptr, {L"PM:CAL:PN"}},
    {L"CABdRevNum", nullptr, {L"PM:CAL:RN"}},
    {L"CABdSerNum", nullptr, {L"PM:CAL:SN"}},
    {L"CABdCalDate", nullptr, {L"PM:CAL:DATE"}},
    {L"CABdCalState", nullptr, {L"PM:CAL:STATE"}},
    {L"CABdCalReady", nullptr, {L"PM:CAL:READY"}},
    {L"CABdTrimU54A", nullptr, {L"PM:CAL:U54A"}},
    {L"CABdTrimU54B", nullptr, {L"PM:CAL:U54B"}},
    {L"CABdVoltAmp", nullptr, {L"PM:CAL:VA"}},
    {L"CABdCurrAmp", nullptr, {L"PM:CAL:IA"}},
    {L"CABdADC", nullptr, {L"PM:CAL:ADC"}},
    {L"CABdCalSave", nullptr, {L"PM:CAL:SAVE"}},
    {L"CABdCalDflt", nullptr, {L"PM:CAL:DEFAULT"}},
    {L"CPlsCalGain", nullptr, {L"PM:CAL:PULSE"}},
    // PM:AMP
    {L"CAmpMode", nullptr, {L"PM:AMP:MODE"}},
    {L"CAmpU22", nullptr, {L"PM:AMP:U22"}},
    {L"CAmpU23", nullptr, {L"PM:AMP:U23"}},
    {L"CAmpU25", nullptr, {L"PM:AMP:U25"}},
    {L"CAmpU26", nullptr, {L"PM:AMP:U26"}},
    // PM:DET, PM:DET:TIME
    {L"CDetType", nullptr, {L"PM:DET:TYPE"}},
    {L"CDetImage", nullptr, {L"PM:DET:IMAGE"}},
    {L"CDetTimeConstant", nullptr, {L"PM:DET:TIME:CNST"}},
    {L"CDetRiseTime", nullptr, {L"PM:DET:TIME:RISE"}},
    {L"CDetFallTime", nullptr, {L"PM:DET:TIME:FALL"}},
    {L"CDetTimeDelay", nullptr, {L"PM:DET:TIME:DLY"}},
    // PM:AC, PM:THERM and PM:THERMOPILE, PM:MEAS
    {L"CBacklightACPower", nullptr, {L"PM:AC:BACKLIGHT", L"PM:AC:BL"}},
    {L"CPredictThermopile", nullptr, {L"PM:THERM:PREDICT", L"PM:THERMOPILE:PREDICT"}},
    {L"CAutoscaleThermopile", nullptr, {L"PM:THERM:AUTOSCALE", L"PM:THERMOPILE:AUTOSCALE"}},
    {L"CMeasurementTimeout", nullptr, {L"PM:MEAS:TIMEOUT"}},
    // PM:FLASH
    {L"Save2ExtFlash", nullptr, {L"PM:FLASH:COPY_TXT_FILES", L"COPYTXT"}},
    // OP, OP:FPGA, OP:FLASH, OP:DEBUG
    {L"CImage", nullptr, {L"OP:DI"}},
    {L"CWiggle", &MakeCommand<CWiggle>, {L"OP:WIG"}},
    {L"FPGA_Verion", &MakeCommand<FPGA_Verion>, {L"OP:FPGA:VERSION", L"FPGA_VER"}},
    {L"BackUp", nullptr, {L"OP:BU"}},
    {L"FlashID", nullptr, {L"OP:FLASH:ID", L"FID"}},
    {L"EnableIlDebug", nullptr, {L"OP:DEBUG:EN", L"DBGEN"}},
    // MFG, MFG:CAL, MFG:FLASH
    {L"CMfgComstat", nullptr, {L"MFG:COMSTAT"}},
    {L"CMfgInstrSerNum", nullptr, {L"MFG:CAL:SN"}},
    {L"CMfgInstrModel", nullptr, {L"MFG:CAL:MODEL"}},
    {L"EraseInternalFlashDisk", nullptr, {L"MFG:FLASH:ERASE_DISK"}},
    {L"DownloadBootSplah", nullptr, {L"MFG:FLASH:SPLASH"}},
    {L"COSDownload", nullptr, {L"MFG:FLASH:OS"}},
    {L"CBootDownload", nullptr, {L"MFG:FLASH:BOOT"}},
    // MEM, DIG, AMP
    {L"CMemoryRead", nullptr, {L"MEM:READ"}},
    {L"CMemoryWrite", nullptr, {L"MEM:WRITE"}},
    {L"CDigBdVersion", nullptr, {L"DIG:IDN"}},
    {L"CAmpBdVersion", nullptr, {L"AMP:IDN"}},
};
// clang-format on
} // namespace

const CommandClassEntry* GetKeywordTable(std::size_t& count)
{
    count = std::size(kCommands);
    return kCommands;
}
