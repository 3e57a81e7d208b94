// Temporary files of two-dimensional barcode symbols.
#pragma once

// Removes the temporary symbol files the barcode builder made for this job. The builder
// does not exist yet, so there are none to remove.
void DeletePDF417TempFiles();
