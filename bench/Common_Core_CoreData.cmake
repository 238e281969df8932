dv_add_bench(BM_ContentLookup SOURCES BM_ContentLookup.cpp LIBS dv::coredata dv::foundation)
dv_add_bench(BM_ContentIngest SOURCES BM_ContentIngest.cpp LIBS dv::coredata dv::projectio dv::common_consts dv::foundation)
