// State of the Upload panel beyond its controls; owned by that panel's code.
#pragma once

struct UploadState {};
