#!/usr/bin/env python3
# Ratios from a JSON run of regex_bench with repetitions and the "min"
# statistic: per function and workload, the least time of each mode, and the
# cached mode against compiling every call, the precompiled floor and PCRE2.
# Usage: bench/ratios.py RESULTS.json
import json,collections,sys
d=json.load(open(sys.argv[1]))
t=collections.defaultdict(dict)
for b in d['benchmarks']:
    if b.get('aggregate_name')!='min': continue
    parts=b['run_name'].split('/')
    if parts[0] not in ('match','replace','search'): continue
    t[(parts[0],parts[1])][parts[2]]=b['real_time']
print(f"{'case':22}{'every':>9}{'cached':>8}{'floor':>8}{'pcre2':>8}{'re2':>8}{'every/c':>8}{'c/floor':>8}{'c/pcre':>8}")
for k,v in sorted(t.items()):
    print(f"{k[0]+'/'+k[1]:22}{v['every_call']:9.0f}{v['cached']:8.0f}{v['floor']:8.0f}{v['pcre2_jit']:8.0f}{v['re2']:8.0f}{v['every_call']/v['cached']:8.1f}{v['cached']/v['floor']:8.2f}{v['cached']/v['pcre2_jit']:8.1f}")
