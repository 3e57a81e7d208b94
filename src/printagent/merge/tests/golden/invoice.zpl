ESOFTFONT-DATA&f0Y&f0X[first page overlay]&f1X&f1Y&f0X[continuation overlay]&f1XHelvetica 14 bold^FH_^FDOrvex Instruments Ltd^FS
Courier 12^FH_^FD12 Quay Street^FS
Courier 12^FH_^FDHarbour Town^FS
Courier 12^FH_^FDHT1 4QX^FS
Courier 12^FH_^FDINV-2026-0417^FS
Courier 12^FH_^FD17.12.2026^FS
Courier 12^FH_^FDItem 1  Calibration service   120.00^FS
Courier 12^FH_^FDItem 2  Calibration service   120.00^FS
Courier 12^FH_^FDItem 3  Calibration service   120.00^FS
Courier 12^FH_^FDItem 4  Calibration service   120.00^FS
Courier 12^FH_^FDItem 5  Calibration service   120.00^FS
Courier 12^FH_^FDItem 6  Calibration service   120.00^FS
Courier 12^FH_^FDItem 7  Calibration service   120.00^FS
Courier 12^FH_^FDItem 8  Calibration service   120.00^FS
Courier 12^FH_^FDItem 9  Calibration service   120.00^FS
Courier 12^FH_^FDItem 10  Calibration service   120.00^FS
Courier 12^FH_^FDItem 11  Calibration service   120.00^FS
Courier 12^FH_^FDItem 12  Calibration service   120.00^FS
Courier 12^FH_^FDItem 13  Calibration service   120.00^FS
Courier 12^FH_^FDItem 14  Calibration service   120.00^FS
Courier 12^FH_^FDItem 15  Calibration service   120.00^FS
Courier 12^FH_^FDItem 16  Calibration service   120.00^FS
Courier 12^FH_^FDItem 17  Calibration service   120.00^FS
E^XA^ID00000000.ZPL^XZ
^XA^ID00000001.ZPL^XZ
