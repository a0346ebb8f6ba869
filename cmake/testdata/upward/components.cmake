# A three-component tree whose middle component breaks both include rules.
set(ZOROR_COMPONENTS
  "low: Outside::lib"
  "high: low"
  "top: high")
