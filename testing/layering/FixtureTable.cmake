olv_layer(lower)
olv_library(fixture_low PATHS low)
olv_layer(upper)
olv_library(fixture_high PATHS high USES fixture_low)
