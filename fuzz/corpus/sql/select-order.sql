Select * from Passwords
  order by site